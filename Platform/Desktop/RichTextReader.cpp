/*
 * Reads a subset of RTF into a QTextDocument in one forward pass. readFile picks the RTF text, or
 * the TXT.rtf inside an RTFD folder, and falls back to plain UTF-8 for other files; readRtf checks
 * the header and runs Parser. Parser scans byte by byte and keeps a stack of GroupState that
 * braces push and pop. It routes each decoded character by the current group's destination. Body
 * text is buffered and written through a single QTextCursor with the formatting of the moment.
 * Colour tables, field instructions, picture hex and attachment names are gathered into members
 * and acted on when their group closes. Buffered text is flushed before every formatting change,
 * so each run keeps the format it was read under.
 */
#include "RichTextReader.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QRegularExpression>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <cctype>

namespace platform {

namespace {

// Windows code page 1252, the "\ansi" character set, for the bytes 0x80-0x9F (the others
// are Latin-1). Unassigned bytes give the replacement character.
const char16_t Cp1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Bytes 0x80-0x9F are looked up in Cp1252High, where 0x80 is entry 0 and 0x9F is entry 31; every
// other byte becomes the Latin-1 code point of the same value.
QChar fromCp1252(uchar byte) {
    if (byte >= 0x80 && byte < 0xA0) {
        return QChar(Cp1252High[byte - 0x80]);
    }
    return QChar(byte);
}

// What a group can be: ordinary text, or one of the destinations the reader treats apart.
enum class Destination { Text, Skip, ColorTable, FieldInstruction, Picture, Attachment };

struct GroupState {
    Destination destination = Destination::Text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = 24;
    int colorIndex = 0;
    int unicodeSkip = 1;
    QString link; // the address of the hyperlink field this text is the result of
};

class Parser {
public:
    // The parser keeps a reference to rtf, so the buffer must outlive it; the cursor starts at the
    // beginning of document.
    Parser(const QByteArray& rtf, QTextDocument* document, QString attachmentsFolder)
        : m_rtf(rtf), m_document(document), m_cursor(document), m_attachments(std::move(attachmentsFolder)) {}

    // The bottom GroupState is the document default, and closeGroup never pops it, so state()
    // always has an entry. '{' flushes before pushing so text before the brace keeps the outer
    // format. The final flush writes any text left after the last brace or control, for example
    // when the closing brace is missing.
    void run() {
        m_stack.append(GroupState());
        m_blockFormat = QTextBlockFormat();
        while (m_at < m_rtf.size()) {
            const char c = m_rtf.at(m_at);
            if (c == '{') {
                ++m_at;
                flushText();
                m_stack.append(m_stack.last());
                // Marks that nothing has been read yet in the new group; only while this holds
                // does "\*" mark a destination as ignorable.
                m_groupStartsHere = true;
            } else if (c == '}') {
                ++m_at;
                closeGroup();
            } else if (c == '\\') {
                ++m_at;
                controlSequence();
            } else if (c == '\r' || c == '\n') {
                ++m_at; // line ends in RTF source are not text
            } else {
                ++m_at;
                character(QChar::fromLatin1(c));
            }
        }
        flushText();
    }

private:
    GroupState& state() { return m_stack.last(); }

    // The destination of the popped group is finished only when the enclosing group has a
    // different destination. Groups nested inside a field instruction, picture or attachment share
    // its destination, so only the outermost closing brace acts. A stray '}' at the bottom level
    // flushes but pops nothing.
    void closeGroup() {
        flushText();
        if (m_stack.size() <= 1) {
            return; // a stray brace: nothing to close
        }
        const GroupState closing = m_stack.takeLast();
        switch (closing.destination) {
        case Destination::ColorTable:
            break;
        case Destination::FieldInstruction: {
            if (m_stack.last().destination == Destination::FieldInstruction) {
                break; // a group inside the instruction: its text is part of it
            }
            // Only the quoted address of a HYPERLINK instruction is kept, e.g. HYPERLINK "target"
            // gives target. Any other field leaves m_fieldLink empty, so its result text gets no
            // link; fldrslt later copies m_fieldLink into its own group.
            static const QRegularExpression hyperlink(QStringLiteral("HYPERLINK\\s+\"([^\"]*)\""));
            const QRegularExpressionMatch match = hyperlink.match(m_fieldInstruction);
            m_fieldLink = match.hasMatch() ? match.captured(1) : QString();
            m_fieldInstruction.clear();
            break;
        }
        case Destination::Picture:
            if (m_stack.last().destination != Destination::Picture) {
                insertPicture();
            }
            break;
        case Destination::Attachment:
            if (m_stack.last().destination != Destination::Attachment) {
                insertAttachment();
                // The rest of the attachment's wrapping group is its placeholder character.
                m_stack.last().destination = Destination::Skip;
            }
            break;
        default:
            break;
        }
        m_groupStartsHere = false;
    }

    // After a backslash, a non-letter is a control symbol. Otherwise the letters form the word and
    // an optional signed number forms its parameter: "\fs28 Hi" gives word fs and parameter 28,
    // and the single space is consumed so the text starts at "Hi". hasParameter stays false when
    // no digits follow or toInt fails, as for a lone "-" or a number too large for int. A
    // backslash at the very end of the buffer does nothing.
    void controlSequence() {
        if (m_at >= m_rtf.size()) {
            return;
        }
        const char c = m_rtf.at(m_at);
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++m_at;
            controlSymbol(c);
            return;
        }
        const qsizetype start = m_at;
        while (m_at < m_rtf.size() && std::isalpha(static_cast<unsigned char>(m_rtf.at(m_at)))) {
            ++m_at;
        }
        const QByteArray word = m_rtf.mid(start, m_at - start);
        bool hasParameter = false;
        int parameter = 0;
        const qsizetype numberStart = m_at;
        if (m_at < m_rtf.size()
            && (m_rtf.at(m_at) == '-' || std::isdigit(static_cast<unsigned char>(m_rtf.at(m_at))))) {
            ++m_at;
            while (m_at < m_rtf.size() && std::isdigit(static_cast<unsigned char>(m_rtf.at(m_at)))) {
                ++m_at;
            }
            parameter = m_rtf.mid(numberStart, m_at - numberStart).toInt(&hasParameter);
        }
        if (m_at < m_rtf.size() && m_rtf.at(m_at) == ' ') {
            ++m_at; // the delimiting space belongs to the control word
        }
        controlWord(word, hasParameter, parameter);
        // Any control word closes the start-of-group window, so a later "\*" in the same group is
        // not treated as ignorable.
        m_groupStartsHere = false;
    }

    void controlSymbol(char c) {
        switch (c) {
        case '\\':
        case '{':
        case '}':
            character(QChar::fromLatin1(c));
            break;
        case '~':
            character(QChar(0x00A0));
            break;
        case '_':
            character(QChar(0x2011));
            break;
        case '-':
            break; // optional hyphen
        case '*':
            // "\*" counts only as the first token of a group and is dropped elsewhere. It leaves
            // m_groupStartsHere set so that the word after it still sees the start of the group.
            if (m_groupStartsHere) {
                m_ignorable = true; // a destination the reader need not know
            }
            break;
        case '\'': {
            if (m_at + 2 <= m_rtf.size()) {
                bool ok = false;
                const uint byte = m_rtf.mid(m_at, 2).toUInt(&ok, 16);
                m_at += 2;
                if (ok) {
                    if (m_skipCount > 0) {
                        --m_skipCount;
                    } else {
                        character(fromCp1252(uchar(byte)));
                    }
                }
            }
            break;
        }
        case '\r':
        case '\n':
            paragraph(); // "\" before a line end is a paragraph
            break;
        default:
            break;
        }
        if (c != '*') {
            m_groupStartsHere = false;
        }
    }

    // Destination words are matched first, in any group. Next come the words that only matter
    // inside a colour table, a picture or an attachment. Any other word in a non-Text destination
    // is ignored, and the remaining formatting and character words act only in Text.
    void controlWord(const QByteArray& word, bool hasParameter, int parameter) {
        GroupState& s = state();
        // fldinst is the only ignorable destination that is read. After "\*", any other word turns
        // the whole group into Skip, even a word this method would otherwise handle.
        if (m_ignorable) {
            m_ignorable = false;
            if (word == "fldinst") {
                flushText();
                s.destination = Destination::FieldInstruction;
                m_fieldInstruction.clear();
            } else {
                s.destination = Destination::Skip;
            }
            return;
        }
        if (word == "fonttbl" || word == "stylesheet" || word == "info" || word == "listtable"
            || word == "listoverridetable" || word == "header" || word == "footer" || word == "expandedcolortbl") {
            s.destination = Destination::Skip;
        } else if (word == "colortbl") {
            s.destination = Destination::ColorTable;
            m_colors.clear();
            m_pendingColor = QColor(0, 0, 0);
            m_colorHasComponent = false;
        } else if (word == "fldinst") {
            flushText();
            s.destination = Destination::FieldInstruction;
            m_fieldInstruction.clear();
        } else if (word == "fldrslt") {
            flushText();
            // The link is stored in the result group's state, so only text inside that group is
            // linked and the link ends when the group closes.
            s.link = m_fieldLink;
        } else if (word == "pict") {
            flushText();
            s.destination = Destination::Picture;
            m_pictureHex.clear();
            // The size goals are reset for each picture so that one picture's goals do not carry
            // over to the next.
            m_pictureWidthGoal = m_pictureHeightGoal = 0;
        } else if (word == "NeXTGraphic") {
            flushText();
            s.destination = Destination::Attachment;
            m_attachmentName.clear();
            m_attachmentWidth = m_attachmentHeight = 0;
        } else if (s.destination == Destination::ColorTable) {
            if (word == "red") {
                // Components are clamped to 0-255; m_colorHasComponent separates a defined entry
                // from an empty one that reaches ';' with no components.
                m_pendingColor.setRed(qBound(0, parameter, 255));
                m_colorHasComponent = true;
            } else if (word == "green") {
                m_pendingColor.setGreen(qBound(0, parameter, 255));
                m_colorHasComponent = true;
            } else if (word == "blue") {
                m_pendingColor.setBlue(qBound(0, parameter, 255));
                m_colorHasComponent = true;
            }
        } else if (s.destination == Destination::Picture) {
            if (word == "picwgoal") {
                m_pictureWidthGoal = parameter;
            } else if (word == "pichgoal") {
                m_pictureHeightGoal = parameter;
            }
        } else if (s.destination == Destination::Attachment) {
            if (word == "width") {
                m_attachmentWidth = parameter;
            } else if (word == "height") {
                m_attachmentHeight = parameter;
            }
        } else if (s.destination != Destination::Text) {
            return;
        } else if (word == "par") {
            paragraph();
        } else if (word == "line") {
            character(QChar::LineSeparator);
        } else if (word == "tab") {
            character(QLatin1Char('\t'));
        } else if (word == "pard") {
            flushText();
            // \pard resets the paragraph format and applies it to the current block at once, not
            // only to later paragraphs.
            m_blockFormat = QTextBlockFormat();
            applyBlockFormat();
        } else if (word == "ql" || word == "qr" || word == "qc" || word == "qj") {
            flushText();
            // m_blockFormat persists until the next \pard, and paragraph() passes it to every new
            // block, so an alignment carries into the paragraphs that follow.
            m_blockFormat.setAlignment(word == "qr"   ? Qt::AlignRight
                                       : word == "qc" ? Qt::AlignHCenter
                                       : word == "qj" ? Qt::AlignJustify
                                                      : Qt::AlignLeft);
            applyBlockFormat();
        } else if (word == "plain") {
            flushText();
            s.bold = s.italic = s.underline = false;
            s.halfPoints = 24;
            s.colorIndex = 0;
        } else if (word == "b") {
            flushText();
            s.bold = !hasParameter || parameter != 0;
        } else if (word == "i") {
            flushText();
            s.italic = !hasParameter || parameter != 0;
        } else if (word == "ul") {
            flushText();
            s.underline = !hasParameter || parameter != 0;
        } else if (word == "ulnone") {
            flushText();
            s.underline = false;
        } else if (word == "fs") {
            flushText();
            // The size is capped at 1000 half points (500 pt); a missing, zero or negative
            // parameter restores the 24 default.
            s.halfPoints = hasParameter && parameter > 0 ? qMin(parameter, 1000) : 24;
        } else if (word == "cf") {
            flushText();
            s.colorIndex = hasParameter ? parameter : 0;
        } else if (word == "uc") {
            s.unicodeSkip = hasParameter ? qBound(0, parameter, 8) : 1;
        } else if (word == "u") {
            if (hasParameter) {
                m_skipCount = 0; // a new character ends what was left to skip of the last one
                character(QChar(char16_t(parameter < 0 ? parameter + 65536 : parameter)));
                m_skipCount = s.unicodeSkip;
                return; // the skip applies to what follows
            }
        } else if (word == "emdash") {
            character(QChar(0x2014));
        } else if (word == "endash") {
            character(QChar(0x2013));
        } else if (word == "bullet") {
            character(QChar(0x2022));
        } else if (word == "lquote") {
            character(QChar(0x2018));
        } else if (word == "rquote") {
            character(QChar(0x2019));
        } else if (word == "ldblquote") {
            character(QChar(0x201C));
        } else if (word == "rdblquote") {
            character(QChar(0x201D));
        }
    }

    // A pending fallback count swallows the character whatever the destination is. In a colour
    // table, ';' ends an entry: "\red255\green0\blue0;" appends red, while a bare ";" appends an
    // invalid QColor, which charFormat treats as the default colour. Picture data keeps only hex
    // digits, so spaces inside it vanish. Attachment names drop tabs.
    void character(QChar c) {
        GroupState& s = state();
        if (m_skipCount > 0) {
            --m_skipCount;
            return;
        }
        switch (s.destination) {
        case Destination::Text:
            m_text.append(c);
            break;
        case Destination::ColorTable:
            if (c == QLatin1Char(';')) {
                m_colors.append(m_colorHasComponent ? m_pendingColor : QColor()); // an empty entry is "auto"
                m_pendingColor = QColor(0, 0, 0);
                m_colorHasComponent = false;
            }
            break;
        case Destination::FieldInstruction:
            m_fieldInstruction.append(c);
            break;
        case Destination::Picture:
            if (std::isxdigit(static_cast<unsigned char>(c.toLatin1()))) {
                m_pictureHex.append(c.toLatin1());
            }
            break;
        case Destination::Attachment:
            if (c != QLatin1Char('\t')) {
                m_attachmentName.append(c);
            }
            break;
        case Destination::Skip:
            break;
        }
    }

    // Built from the top group state. The point size is halfPoints / 2, so \fs21 gives 10.5 pt. A
    // colour index is used only when it is above 0, within the table and valid. Linked text is
    // always underlined, and it is drawn in blue (0, 0, 238) unless its colour index is non-zero.
    QTextCharFormat charFormat() const {
        const GroupState& s = m_stack.last();
        QTextCharFormat format;
        format.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(s.italic);
        format.setFontUnderline(s.underline || !s.link.isEmpty());
        format.setFontPointSize(s.halfPoints / 2.0);
        if (s.colorIndex > 0 && s.colorIndex < m_colors.size() && m_colors.at(s.colorIndex).isValid()) {
            format.setForeground(m_colors.at(s.colorIndex));
        }
        if (!s.link.isEmpty()) {
            format.setAnchor(true);
            format.setAnchorHref(s.link);
            if (s.colorIndex == 0) {
                format.setForeground(QColor(0, 0, 238));
            }
        }
        return format;
    }

    // Writes the buffered text as one run in the current format; every state change calls this
    // first, so earlier text keeps its earlier format.
    void flushText() {
        if (m_text.isEmpty()) {
            return;
        }
        m_cursor.insertText(m_text, charFormat());
        m_text.clear();
    }

    void applyBlockFormat() { m_cursor.setBlockFormat(m_blockFormat); }

    // Flushes first so the text ends up in the paragraph it closes; the new block takes the
    // current block and character formats.
    void paragraph() {
        flushText();
        m_cursor.insertBlock(m_blockFormat, charFormat());
    }

    // A null image, from undecodable data or a missing file, inserts nothing. A size of 0 or less
    // falls back to the image's pixel width or height.
    void insertImage(const QImage& image, const QString& name, int widthPoints, int heightPoints) {
        if (image.isNull()) {
            return;
        }
        const QUrl url(QStringLiteral("rtf-picture://%1").arg(name));
        m_document->addResource(QTextDocument::ImageResource, url, image);
        QTextImageFormat format;
        format.setName(url.toString());
        format.setWidth(widthPoints > 0 ? widthPoints : image.width());
        format.setHeight(heightPoints > 0 ? heightPoints : image.height());
        m_cursor.insertImage(format);
    }

    void insertPicture() {
        // QImage::fromData works out the format from the bytes. Goals of 1440 twips give 72
        // points. m_pictureCount gives each embedded picture a distinct resource name: "1", "2"
        // and so on.
        const QImage image = QImage::fromData(QByteArray::fromHex(m_pictureHex));
        // Goals are in twips (1/20 point).
        insertImage(image, QString::number(++m_pictureCount), m_pictureWidthGoal / 20, m_pictureHeightGoal / 20);
        m_pictureHex.clear();
    }

    void insertAttachment() {
        // The name is the trimmed text collected in the NeXTGraphic group. Without a folder, as
        // when readRtf is given an empty one, the attachment is dropped. Its width and height are
        // also in twips.
        const QString name = m_attachmentName.trimmed();
        // Only a plain name in the document's own folder: the text cannot reach other files.
        if (m_attachments.isEmpty() || name.isEmpty() || name.contains(QLatin1Char('/'))
            || name == QLatin1String("..")) {
            return;
        }
        const QImage image(QDir(m_attachments).filePath(name));
        insertImage(image, name, m_attachmentWidth / 20, m_attachmentHeight / 20);
    }

    const QByteArray& m_rtf;
    QTextDocument* m_document;
    QTextCursor m_cursor;
    QString m_attachments;
    qsizetype m_at = 0;
    QList<GroupState> m_stack;
    QTextBlockFormat m_blockFormat;
    QString m_text;
    bool m_groupStartsHere = false;
    bool m_ignorable = false;
    int m_skipCount = 0;
    QList<QColor> m_colors;
    QColor m_pendingColor;
    bool m_colorHasComponent = false;
    QString m_fieldInstruction;
    QString m_fieldLink;
    QByteArray m_pictureHex;
    int m_pictureWidthGoal = 0;
    int m_pictureHeightGoal = 0;
    int m_pictureCount = 0;
    QString m_attachmentName;
    int m_attachmentWidth = 0;
    int m_attachmentHeight = 0;
};

} // namespace

bool RichTextReader::readRtf(const QByteArray& rtf, QTextDocument* document, const QString& attachmentsFolder,
                             Error* error) {
    // The document is cleared first, so it is empty on failure and holds only this text on
    // success. The header test ignores surrounding whitespace. run reports no errors, so any text
    // with the header returns true.
    document->clear();
    if (!rtf.trimmed().startsWith("{\\rtf")) {
        return setError(error, Error::withDescription(ErrorDomain, NotRichText, QStringLiteral("The text is not RTF")));
    }
    Parser(rtf, document, attachmentsFolder).run();
    return true;
}

// The suffix is lowercased, so ".RTF" counts as RTF. An RTFD folder is read through its TXT.rtf,
// with the folder passed on as the attachments location. The error records the path as given,
// which is the folder for RTFD. Any other suffix is read as UTF-8 with no header check.
bool RichTextReader::readFile(const QString& path, QTextDocument* document, Error* error) {
    const QFileInfo info(path);
    QString rtfPath = path;
    QString attachments;
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("rtfd")) {
        rtfPath = QDir(path).filePath(QStringLiteral("TXT.rtf"));
        attachments = path;
    }
    QFile file(rtfPath);
    if (!file.open(QIODevice::ReadOnly)) {
        document->clear();
        Error failure = Error::withDescription(ErrorDomain, FileUnreadable,
                                               QStringLiteral("The file \"%1\" cannot be read").arg(path));
        failure.setUserInfoValue(FilePathErrorKey, path);
        return setError(error, failure);
    }
    const QByteArray bytes = file.readAll();
    if (suffix == QLatin1String("rtf") || suffix == QLatin1String("rtfd")) {
        return readRtf(bytes, document, attachments, error);
    }
    document->setPlainText(QString::fromUtf8(bytes));
    return true;
}

} // namespace platform
