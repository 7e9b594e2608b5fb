#pragma once

// A contact card that adds itself to the user's address book without making duplicates;
// mainly the maker's own card ("Draxo_Software.vcf" in the library's resources).
//
// When a company entry of the maker exists but without the card's addresses, the card is
// handed to the user's contacts program as a file to merge: written under a fresh name in
// a private temporary folder (never a fixed name in the shared /tmp).

#include "DXContact.h"
#include "DXContactStore.h"

#include <QString>

inline const QString VCARD_DRAXO = QStringLiteral("Draxo_Software");
inline const QString VCARD_EXTENSION = QStringLiteral("vcf");

class DXVCard {
public:
    enum class Outcome { Added, AlreadyPresent, NoAddresses, HandedToContactsProgram, Failed };

    DXVCard() = default;
    explicit DXVCard(DXContact person) : m_person(std::move(person)), m_hasPerson(true) {}

    static DXVCard vCard() { return {}; }
    // The maker's card: note = the full product name, no identifier, search prefix
    // "Draxo Software". A card without a person when the resource is missing.
    static DXVCard draxoVCard();

    const DXContact& person() const { return m_person; }
    bool hasPerson() const { return m_hasPerson; }
    void setPerson(const DXContact& person) {
        m_person = person;
        m_hasPerson = true;
    }
    QString searchPrefix() const { return m_searchPrefix; }
    void setSearchPrefix(const QString& prefix) { m_searchPrefix = prefix; }

    Outcome addToAddressBook() const;
    Outcome addToAddressBook(DXContactStore& store) const;

    // The file of the last hand-over (tests read it).
    static QString lastHandedOverFile();

private:
    DXContact m_person;
    bool m_hasPerson = false;
    QString m_searchPrefix;
};
