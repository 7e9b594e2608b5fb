/*
 * Checks that RichTextReader turns RTF into a QTextDocument. The areas covered are plain text with
 * escapes and special characters, character and paragraph formats, hyperlink fields, pictures
 * embedded as \pict data or attached in an RTFD folder, and failures with error codes. The read
 * helper returns a document's plain text, and formatOf finds the character format of the fragment
 * containing a given string.
 */
#include "RichTextReader.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <gtest/gtest.h>

using platform::RichTextReader;

namespace {

// The fragment of `document` that holds `text`, as a char format; a null format when none does.
QTextCharFormat formatOf(const QTextDocument& document, const QString& text) {
    // Blocks and their fragments are walked in order and the first fragment containing the text
    // wins, so search strings must be unique. A default format comes back when nothing matches,
    // and the property checks then fail.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().text().contains(text)) {
                return it.fragment().charFormat();
            }
        }
    }
    return {};
}

// EXPECT rather than ASSERT lets the helper still return the text, so a failed read also shows
// what it produced.
QString read(const QByteArray& rtf) {
    QTextDocument document;
    platform::Error error;
    EXPECT_TRUE(RichTextReader::readRtf(rtf, &document, {}, &error)) << error.localizedDescription().toStdString();
    return document.toPlainText();
}

TEST(RichTextReader, TextAndEscapes) {
    const struct {
        const char* rtf;
        const char* text;
    } rows[] = {
        {R"({\rtf1 Hello\par World})", "Hello\nWorld"},
        {R"({\rtf1\ansi caf\'e9 \'80 \'93quoted\'94})", "caf\u00e9 \u20ac \u201cquoted\u201d"},
        // \uN with one replacement character to skip, also a \'hh one; negative N wraps.
        {R"({\rtf1 \u8594?\u8594\'3f x{\uc2\u8364ab} y\u-10179?\u-8704?})", "\u2192\u2192 x\u20ac y\U0001F600"},
        {R"({\rtf1 a\tab b\line c})", "a\tb\nc"},
        // (The plain text shows a non-breaking space as a blank.)
        {R"({\rtf1 \{braces\} and \\ backslash\~nbsp})", "{braces} and \\ backslash nbsp"},
        {R"({\rtf1 \emdash\endash\bullet\lquote\rquote\ldblquote\rdblquote})",
         "\u2014\u2013\u2022\u2018\u2019\u201c\u201d"},
        // Tables and ignorable destinations leave no text.
        {R"({\rtf1{\fonttbl{\f0 Helvetica;}}{\colortbl;\red1\green2\blue3;}{\*\generator Tool 1;}{\info{\title T}}{\*\unknown skipped}Body})",
         "Body"},
        // Source line ends are not text; the space after a control word belongs to it.
        {"{\\rtf1 one\r\ntwo \\b three\\b0  four}", "onetwo three four"},
    };
    for (const auto& row : rows) {
        // Each failure is labelled with the RTF source of its row.
        SCOPED_TRACE(row.rtf);
        EXPECT_EQ(read(row.rtf), QString::fromUtf8(row.text));
    }
}

TEST(RichTextReader, CharacterAndParagraphFormats) {
    QTextDocument document;
    // \fs counts half points, so \fs48 is 24 pt and \fs20 is 10 pt. The color table starts with an
    // empty entry, so \cf1 is red and \cf2 is green.
    ASSERT_TRUE(RichTextReader::readRtf(
        R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green128\blue0;})"
        R"(\pard\qc\fs48\b Title\b0\par\pard\fs24 plain {\i italic} {\ul under}\ulnone  {\cf1 red} {\cf2\fs20 small green}\par})",
        &document, {}, nullptr));
    EXPECT_EQ(formatOf(document, "Title").fontWeight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(formatOf(document, "Title").fontPointSize(), 24.0);
    // Only the horizontal bits are compared. \qc centres the first paragraph, and the next \pard
    // resets the second one to left alignment.
    EXPECT_EQ(document.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(document.begin().next().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_EQ(formatOf(document, "plain").fontWeight(), QFont::Normal);
    EXPECT_TRUE(formatOf(document, "italic").fontItalic());
    EXPECT_FALSE(formatOf(document, "plain").fontItalic());
    EXPECT_TRUE(formatOf(document, "under").fontUnderline());
    // The colour sits on the fragment's foreground brush.
    EXPECT_EQ(formatOf(document, "red").foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(formatOf(document, "small green").foreground().color(), QColor(0, 128, 0));
    EXPECT_DOUBLE_EQ(formatOf(document, "small green").fontPointSize(), 10.0);
}

TEST(RichTextReader, HyperlinkFieldLinksItsResult) {
    QTextDocument document;
    // Only the \fldrslt text becomes document text. The quoted target inside \fldinst becomes its
    // anchor, with the query's & characters kept as they are.
    ASSERT_TRUE(RichTextReader::readRtf(
        R"({\rtf1 See {\field{\*\fldinst{HYPERLINK "https://example.com/a?b=1&c=2"}}{\fldrslt the page}} now.})",
        &document, {}, nullptr));
    EXPECT_EQ(document.toPlainText(), QStringLiteral("See the page now."));
    const QTextCharFormat link = formatOf(document, "the page");
    EXPECT_TRUE(link.isAnchor());
    EXPECT_EQ(link.anchorHref(), QStringLiteral("https://example.com/a?b=1&c=2"));
    EXPECT_FALSE(formatOf(document, "now").isAnchor());
}

TEST(RichTextReader, EmbeddedAndAttachedPictures) {
    // A 4×3 red PNG is hex-encoded straight into a \pict group.
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");

    QTextDocument document;
    // \picwgoal80 is 80 twips; at 20 twips per point that is 4 points, the width checked below.
    const QByteArray rtf = "{\\rtf1 A{\\pict\\pngblip\\picw4\\pich3\\picwgoal80\\pichgoal60 " + png.toHex() + "}B}";
    ASSERT_TRUE(RichTextReader::readRtf(rtf, &document, {}, nullptr));
    // The picture takes the place of one object replacement character between A and B.
    EXPECT_EQ(document.toPlainText(), QStringLiteral("A\uFFFCB"));
    const QTextImageFormat image = formatOf(document, QStringLiteral("\uFFFC")).toImageFormat();
    ASSERT_TRUE(image.isValid());
    EXPECT_DOUBLE_EQ(image.width(), 4.0); // 80 twips
    // The decoded image is stored as a document resource under the name held in the image format,
    // and keeps its 4×3 pixels.
    const QImage stored = document.resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
    EXPECT_EQ(stored.size(), QSize(4, 3));

    // An RTFD folder: the picture lies beside TXT.rtf and is named in an attachment group.
    QTemporaryDir dir;
    // An RTFD package is a folder whose text is TXT.rtf, with attachments stored beside it.
    const QString package = dir.filePath(QStringLiteral("Doc.rtfd"));
    ASSERT_TRUE(QDir().mkpath(package));
    ASSERT_TRUE(picture.save(package + QStringLiteral("/pic.png")));
    QFile text(package + QStringLiteral("/TXT.rtf"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // The second attachment names a file outside the package: it is not read.
    text.write(
        R"({\rtf1 x{{\NeXTGraphic pic.png \width80 \height60}\'ac}y{{\NeXTGraphic ../secret.png \width80 \height60}\'ac}z})");
    text.close();
    QTextDocument package_document;
    platform::Error error;
    ASSERT_TRUE(RichTextReader::readFile(package, &package_document, &error))
        << error.localizedDescription().toStdString();
    // Only the in-package picture yields a replacement character; the outside one leaves nothing
    // between y and z.
    EXPECT_EQ(package_document.toPlainText(), QStringLiteral("x\uFFFCyz"));
}

TEST(RichTextReader, BadInputGivesAnErrorAndAnEmptyDocument) {
    QTextDocument document;
    // The old text shows that a failed read clears the document instead of leaving the earlier
    // content.
    document.setPlainText(QStringLiteral("old"));
    platform::Error error;
    EXPECT_FALSE(RichTextReader::readRtf("just text", &document, {}, &error));
    EXPECT_EQ(error.code(), RichTextReader::NotRichText);
    EXPECT_TRUE(document.isEmpty());

    // The same Error object is reused, and its code must now be FileUnreadable.
    EXPECT_FALSE(RichTextReader::readFile(QStringLiteral("/nonexistent/ReadMe.rtf"), &document, &error));
    EXPECT_EQ(error.code(), RichTextReader::FileUnreadable);

    // Unbalanced or truncated RTF reads what it can and never runs past its end.
    for (const char* broken : {"{\\rtf1 a}}}} b", "{\\rtf1 {{{ c", "{\\rtf1 d\\", "{\\rtf1 e\\'4", "{\\rtf1 f\\u"}) {
        SCOPED_TRACE(broken);
        // Each broken input still reads without failing; no Error is passed, since none is
        // expected.
        EXPECT_TRUE(RichTextReader::readRtf(broken, &document, {}, nullptr));
    }
}

} // namespace
