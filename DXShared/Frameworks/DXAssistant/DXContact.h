#pragma once

// One address-book person as a vCard 3.0 card: names, organization, e-mail addresses, a
// note, an identifier and whether the card stands for a company (X-ABShowAs:COMPANY).
// Reading accepts folded lines, CRLF or LF and the escapes \n \, \; \\; unknown properties
// are ignored.

#include <QString>
#include <QStringList>

#include <optional>

struct DXContact {
    QString firstName;
    QString lastName;
    QString formattedName; // FN; made from the names or the organization when empty
    QString organization;
    QStringList emails;
    QString note;
    QString uid;
    bool isCompany = false;

    QString displayName() const;
    QByteArray vCardRepresentation() const;
    // nullopt when the text holds no BEGIN:VCARD ... END:VCARD block.
    static std::optional<DXContact> fromVCard(const QByteArray& data);
    bool operator==(const DXContact& other) const = default;
};
