/*
 * Parses a strings table, a text of key = value; entries, into StringsTable::Entries. decodeText
 * picks the encoding from a byte-order mark and hands the text to Parser, which walks it with a
 * single position, skipping whitespace and comments between tokens. The first error stops parsing
 * and is reported with the line it occurred on; fromFile adds the file path to it.
 */
#include "StringsTable.h"

#include "PropertyList.h"

#include <QFile>
#include <QStringDecoder>

namespace platform {

namespace {

// A UTF-16 byte-order mark selects that byte order and a UTF-8 mark is dropped; text with no mark
// is read as UTF-8. The mark itself never reaches the result.
QString decodeText(const QByteArray& bytes) {
    auto decode = [](QStringDecoder::Encoding encoding, const QByteArray& body) {
        QStringDecoder decoder(encoding);
        return QString(decoder(body));
    };
    if (bytes.startsWith("\xFF\xFE")) {
        return decode(QStringDecoder::Utf16LE, bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        return decode(QStringDecoder::Utf16BE, bytes.mid(2));
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        return decode(QStringDecoder::Utf8, bytes.mid(3));
    }
    return decode(QStringDecoder::Utf8, bytes);
}

// Characters allowed in an unquoted key or value; one unbroken run of them forms a token.
bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'-' || c == u':' || c == u'/' || c == u'$';
}

int hexValue(QChar c) {
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

class Parser {
public:
    explicit Parser(QString text) : m_text(std::move(text)) {}

    // Each entry is a token, optionally '=' and a second token, then ';'. Without '=' the value
    // equals the key, so hello; maps hello to hello. The end of the text between entries ends the
    // table; the end inside an entry is an error.
    std::optional<StringsTable::Entries> run() {
        StringsTable::Entries entries;
        for (;;) {
            if (!skipSpaceAndComments()) {
                return std::nullopt;
            }
            if (atEnd()) {
                return entries;
            }
            QString key;
            if (!readToken(&key)) {
                return std::nullopt;
            }
            if (!skipSpaceAndComments()) {
                return std::nullopt;
            }
            QString value = key;
            if (!atEnd() && peek() == u'=') {
                ++m_pos;
                if (!skipSpaceAndComments() || !readToken(&value) || !skipSpaceAndComments()) {
                    return std::nullopt;
                }
            }
            if (atEnd() || peek() != u';') {
                return fail(QStringLiteral("expected \u201c;\u201d"));
            }
            ++m_pos;
            entries.insert(key, value);
        }
    }

    const Error& error() const { return m_error; }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar peek() const { return m_text.at(m_pos); }

    // Counts newlines before the current position; the min keeps the count within the text when
    // the position is past its end.
    int lineNumber() const { return int(QStringView(m_text).left(std::min(m_pos, m_text.size())).count(u'\n')) + 1; }

    // Returns nullopt_t so that run() can return it directly; the bool helpers call it and then
    // return false themselves.
    std::nullopt_t fail(const QString& reason) {
        m_error = Error::withDescription(
            CocoaErrorDomain, PropertyListReadCorruptError,
            QStringLiteral("The strings table could not be read: %1 on line %2.").arg(reason).arg(lineNumber()));
        return std::nullopt;
    }

    bool skipSpaceAndComments() {
        while (!atEnd()) {
            const QChar c = peek();
            if (c.isSpace()) {
                ++m_pos;
            } else if (c == u'/' && m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == u'*') {
                const qsizetype close = m_text.indexOf(QLatin1String("*/"), m_pos + 2);
                if (close < 0) {
                    fail(QStringLiteral("unterminated comment"));
                    return false;
                }
                m_pos = close + 2;
            } else if (c == u'/' && m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == u'/') {
                const qsizetype newline = m_text.indexOf(u'\n', m_pos);
                // A line comment may end the text without a newline.
                m_pos = newline < 0 ? m_text.size() : newline + 1;
            } else {
                break;
            }
        }
        return true;
    }

    bool readToken(QString* out) {
        if (atEnd()) {
            fail(QStringLiteral("unexpected end of file"));
            return false;
        }
        if (peek() == u'"') {
            return readQuoted(out);
        }
        const qsizetype start = m_pos;
        while (!atEnd() && isWordChar(peek())) {
            ++m_pos;
        }
        if (m_pos == start) {
            // Nothing was consumed, so the position still holds the offending character, which the
            // message names.
            fail(QStringLiteral("unexpected \u201c%1\u201d").arg(peek()));
            return false;
        }
        *out = m_text.mid(start, m_pos - start);
        return true;
    }

    bool readQuoted(QString* out) {
        ++m_pos; // opening quote
        QString result;
        while (!atEnd()) {
            const QChar c = m_text.at(m_pos++);
            if (c == u'"') {
                *out = result;
                return true;
            }
            if (c != u'\\') {
                result.append(c);
                continue;
            }
            if (atEnd()) {
                // A backslash as the last character leaves the loop and is reported as an
                // unterminated string.
                break;
            }
            const QChar e = m_text.at(m_pos++);
            switch (e.unicode()) {
            case 'n':
                result.append(u'\n');
                break;
            case 't':
                result.append(u'\t');
                break;
            case 'r':
                result.append(u'\r');
                break;
            case 'U':
            case 'u': {
                int code = 0;
                int digits = 0;
                while (digits < 4 && !atEnd() && hexValue(peek()) >= 0) {
                    code = code * 16 + hexValue(m_text.at(m_pos++));
                    ++digits;
                }
                if (digits == 0) {
                    fail(QStringLiteral("\\U without hexadecimal digits"));
                    return false;
                }
                result.append(QChar(char16_t(code)));
                break;
            }
            default:
                // \" \\ \' and any other escaped character stand for themselves.
                result.append(e);
                break;
            }
        }
        fail(QStringLiteral("unterminated string"));
        return false;
    }

    QString m_text;
    qsizetype m_pos = 0;
    Error m_error;
};

} // namespace

std::optional<StringsTable::Entries> StringsTable::parse(const QByteArray& bytes, Error* error) {
    Parser parser(decodeText(bytes));
    auto entries = parser.run();
    if (!entries) {
        setError(error, parser.error());
    }
    return entries;
}

std::optional<StringsTable::Entries> StringsTable::fromFile(const QString& path, Error* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Every open failure is reported with the no-such-file code, whatever its cause.
        Error e = Error::withDescription(
            CocoaErrorDomain, FileReadNoSuchFileError,
            QStringLiteral("The strings table \u201c%1\u201d couldn\u2019t be opened.").arg(path));
        e.setUserInfoValue(FilePathErrorKey, path);
        setError(error, e);
        return std::nullopt;
    }
    Error parseError;
    auto entries = parse(file.readAll(), &parseError);
    if (!entries) {
        parseError.setUserInfoValue(FilePathErrorKey, path);
        setError(error, parseError);
    }
    return entries;
}

} // namespace platform
