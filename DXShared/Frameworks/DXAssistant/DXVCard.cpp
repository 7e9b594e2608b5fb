/*
 * Loads the maker's contact card from the library resources and adds a card to a contact store
 * without duplicates. If no company entry's organization starts with the search prefix, the person
 * is added directly. Otherwise, if some matching entry already holds every address of the card,
 * nothing is done. Failing both, the card is written to a new private temporary folder and opened
 * with the contacts program.
 */
#include "DXVCard.h"

#include "Bundle.h"
#include "DXAssistantBundle.h"
#include "DXAssistantURLOpener.h"
#include "DXLog.h"
#include "InfoPlist.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Path of the most recent hand-over file, read by lastHandedOverFile; it stays empty until a
// hand-over happens.
QString gLastHandedOver;

// The folders live until the program ends: the contacts program reads the file after we
// handed it over.
std::vector<std::unique_ptr<QTemporaryDir>>& handOverFolders() {
    static std::vector<std::unique_ptr<QTemporaryDir>> folders;
    return folders;
}

bool matchesPrefix(const DXContact& person, const QString& prefix) {
    // An empty prefix matches every entry.
    return prefix.isEmpty() || person.organization.startsWith(prefix, Qt::CaseInsensitive);
}

bool hasAllAddresses(const DXContact& person, const QStringList& addresses) {
    for (const QString& address : addresses) {
        // Every card address must appear among the entry's addresses, compared without regard to
        // case. Extra addresses on the entry don't matter.
        const bool found = std::any_of(person.emails.begin(), person.emails.end(), [&](const QString& email) {
            return email.compare(address, Qt::CaseInsensitive) == 0;
        });
        if (!found)
            return false;
    }
    return true;
}

} // namespace

DXVCard DXVCard::draxoVCard() {
    DXVCard card;
    card.setSearchPrefix(QStringLiteral("Draxo Software"));
    const QString path = DXAssistantBundle()->pathForResource(VCARD_DRAXO, VCARD_EXTENSION);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        DXLog(QStringLiteral("The contact card %@.%@ is missing."), VCARD_DRAXO, VCARD_EXTENSION);
        return card;
    }
    // Reads at most 1 MiB (1 << 20 bytes) of the resource.
    auto person = DXContact::fromVCard(file.read(1 << 20));
    if (!person)
        return card;
    person->note = InfoPlist::fullProductName();
    person->uid.clear();
    card.setPerson(*person);
    return card;
}

DXVCard::Outcome DXVCard::addToAddressBook() const {
    DXContactStore store = DXContactStore::userStore();
    return addToAddressBook(store);
}

DXVCard::Outcome DXVCard::addToAddressBook(DXContactStore& store) const {
    if (!m_hasPerson)
        return Outcome::Failed;
    QList<DXContact> companies;
    for (const DXContact& entry : store.people()) {
        // Only company entries decide whether the maker is already in the store.
        if (entry.isCompany && matchesPrefix(entry, m_searchPrefix))
            companies << entry;
    }
    if (companies.isEmpty()) {
        return store.addPerson(m_person) ? Outcome::Added : Outcome::Failed;
    }
    // A company exists but the card has no addresses to compare, so nothing is added.
    if (m_person.emails.isEmpty())
        return Outcome::NoAddresses;
    // This pass checks every entry that matches the prefix, company or not.
    for (const DXContact& entry : store.people()) {
        if (matchesPrefix(entry, m_searchPrefix) && hasAllAddresses(entry, m_person.emails))
            return Outcome::AlreadyPresent;
    }
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/framewright-card-XXXXXX"));
    if (!folder->isValid())
        return Outcome::Failed;
    const QString path = folder->filePath(VCARD_DRAXO + QLatin1Char('.') + VCARD_EXTENSION);
    QFile file(path);
    // NewOnly makes the open fail if the file already exists, so no existing file is overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(m_person.vCardRepresentation()) < 0) {
        return Outcome::Failed;
    }
    file.close();
    gLastHandedOver = path;
    // Moving the folder into the list keeps it from being removed when folder goes out of scope
    // here.
    handOverFolders().push_back(std::move(folder));
    // The folder and gLastHandedOver are kept even when opening the file fails.
    return DXAssistantURLOpener::open(QUrl::fromLocalFile(path)) ? Outcome::HandedToContactsProgram : Outcome::Failed;
}

QString DXVCard::lastHandedOverFile() { return gLastHandedOver; }
