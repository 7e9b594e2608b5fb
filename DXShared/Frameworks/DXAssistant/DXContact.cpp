/*
 * Writes and reads single vCard 3.0 cards for DXContact. Writing escapes each value and folds
 * every property line by its UTF-8 octet count. Reading unfolds the text, splits each line at its
 * first colon, strips parameters and group prefixes from the name, and unescapes only the
 * properties it knows until the first END.
 */
#include "DXContact.h"

namespace {

// Backslash, comma, semicolon and line feed are escaped, and carriage returns are dropped. A CR LF
// pair in a note therefore becomes the two characters backslash and n.
QString escape(const QString& value) {
    QString out;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case ',':
            out += QStringLiteral("\\,");
            break;
        case ';':
            out += QStringLiteral("\\;");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Splits on unescaped `separator` and removes the escapes.
QStringList unescapedParts(const QString& value, QChar separator) {
    // Starts with one empty part, so an empty value yields one empty part and parts.value(0) is
    // always defined. Splitting "Doe\;Jr;Ann" on ';' gives "Doe;Jr" and "Ann".
    QStringList parts{QString()};
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash as the last character has nothing to escape and is kept as it is. \n or \N
        // becomes a line feed, and any other escaped character stands for itself.
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar next = value.at(++i);
            parts.last() += (next == QLatin1Char('n') || next == QLatin1Char('N')) ? QChar(QLatin1Char('\n')) : next;
        } else if (c == separator) {
            parts << QString();
        } else {
            parts.last() += c;
        }
    }
    return parts;
}

// Lines longer than 75 octets are folded (a CRLF and a blank), between characters.
QByteArray folded(const QString& line) {
    QByteArray out;
    QByteArray current;
    for (qsizetype i = 0; i < line.size(); ++i) {
        // A surrogate pair is taken as one piece, so a fold never splits a character outside the
        // basic plane. Length is counted after UTF-8 encoding. For example, 100 ASCII characters
        // give 75 of them, CRLF and a blank, then the other 25 and a CRLF.
        const qsizetype length = line.at(i).isHighSurrogate() && i + 1 < line.size() ? 2 : 1;
        const QByteArray piece = line.mid(i, length).toUtf8();
        i += length - 1;
        if (current.size() + piece.size() > 75) {
            out += current + "\r\n ";
            current.clear();
        }
        current += piece;
    }
    return out + current + "\r\n";
}

} // namespace

// Falls back in order: the FN text, the organization of a company card, the trimmed first and last
// names, then the organization. With first name "Ann" and no last name the result is "Ann".
QString DXContact::displayName() const {
    if (!formattedName.isEmpty())
        return formattedName;
    if (isCompany && !organization.isEmpty())
        return organization;
    const QString names = (firstName + QLatin1Char(' ') + lastName).trimmed();
    return names.isEmpty() ? organization : names;
}

QByteArray DXContact::vCardRepresentation() const {
    QByteArray out = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    // N puts the last name first and leaves the further name components empty.
    out +=
        folded(QStringLiteral("N:") + escape(lastName) + QLatin1Char(';') + escape(firstName) + QStringLiteral(";;;"));
    // FN is always written, even when displayName comes out empty.
    out += folded(QStringLiteral("FN:") + escape(displayName()));
    if (!organization.isEmpty())
        out += folded(QStringLiteral("ORG:") + escape(organization));
    for (const QString& email : emails)
        out += folded(QStringLiteral("EMAIL;TYPE=INTERNET:") + escape(email));
    if (!note.isEmpty())
        out += folded(QStringLiteral("NOTE:") + escape(note));
    if (!uid.isEmpty())
        out += folded(QStringLiteral("UID:") + escape(uid));
    if (isCompany)
        out += "X-ABShowAs:COMPANY\r\n";
    out += "END:VCARD\r\n";
    return out;
}

std::optional<DXContact> DXContact::fromVCard(const QByteArray& data) {
    // Unfold: a line break followed by a blank or tab continues the line.
    QString text = QString::fromUtf8(data);
    // CRLF becomes LF first, so one pattern per continuation character covers both kinds of line
    // ending.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\n "), QString());
    text.replace(QStringLiteral("\n\t"), QString());
    DXContact contact;
    bool inCard = false;
    bool complete = false;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Lines without a colon are skipped. The value is everything after the first colon, so
        // colons inside a value stay.
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString head = line.left(colon);
        const QString value = line.mid(colon + 1);
        // Parameters after the first semicolon are ignored and the name is compared in upper case.
        // A group prefix such as item1 is cut off at its dot.
        QString name = head.section(QLatin1Char(';'), 0, 0).toUpper();
        if (const qsizetype dot = name.indexOf(QLatin1Char('.')); dot >= 0)
            name = name.mid(dot + 1); // item1.EMAIL
        if (name == QLatin1String("BEGIN")
            && value.trimmed().compare(QLatin1String("VCARD"), Qt::CaseInsensitive) == 0) {
            inCard = true;
            continue;
        }
        // Properties before BEGIN:VCARD are ignored.
        if (!inCard)
            continue;
        // The first END closes the card whatever its value, so only the first card of the text is
        // read. Without an END the result is nullopt.
        if (name == QLatin1String("END")) {
            complete = true;
            break;
        }
        if (name == QLatin1String("N")) {
            const QStringList parts = unescapedParts(value, QLatin1Char(';'));
            contact.lastName = parts.value(0);
            contact.firstName = parts.value(1);
        } else if (name == QLatin1String("FN")) {
            contact.formattedName = unescapedParts(value, QChar()).join(QString());
        } else if (name == QLatin1String("ORG")) {
            // Only the first ORG component is kept.
            contact.organization = unescapedParts(value, QLatin1Char(';')).value(0);
        } else if (name == QLatin1String("EMAIL")) {
            // Addresses that are empty after unescaping and trimming are not added.
            const QString email = unescapedParts(value, QChar()).join(QString()).trimmed();
            if (!email.isEmpty())
                contact.emails << email;
        } else if (name == QLatin1String("NOTE")) {
            contact.note = unescapedParts(value, QChar()).join(QString());
        } else if (name == QLatin1String("UID")) {
            contact.uid = unescapedParts(value, QChar()).join(QString());
        } else if (name == QLatin1String("X-ABSHOWAS")) {
            contact.isCompany = value.trimmed().compare(QLatin1String("COMPANY"), Qt::CaseInsensitive) == 0;
        }
    }
    if (!complete)
        return std::nullopt;
    return contact;
}
