/*
 * Tests StringsTable::parse, which reads lines of the form "key" = "value"; from UTF-8 or
 * BOM-marked UTF-16 bytes, handling escapes and comments, into a table looked up by key. Malformed
 * input must fail with an error naming the line, while empty or comment-only input gives an empty
 * table.
 */
#include "StringsTable.h"

#include <gtest/gtest.h>

#include <QStringEncoder>

using platform::StringsTable;

TEST(StringsTable, ParsesKeysValuesEscapesAndComments) {
    const struct {
        const char* name;
        const char* text;
        const char* key;
        QString value;
    } cases[] = {
        {"plain", R"("Capture" = "Capture Frame";)", "Capture", "Capture Frame"},
        {"escaped quote and backslash", R"("q" = "say \"hi\" \\ bye";)", "q", "say \"hi\" \\ bye"},
        {"newline and tab", R"("n" = "a\nb\tc";)", "n", "a\nb\tc"},
        {"unicode escape", R"("u" = "\U00e9t\u00E9";)", "u", QStringLiteral("\u00e9t\u00e9")},
        {"surrogate pair escapes", R"("s" = "\UD834\UDD1E";)", "s", QString::fromUcs4(U"\U0001D11E")},
        {"apostrophe escape", R"("a" = "it\'s";)", "a", "it's"},
        {"block comment", "/* a \"fake\" = \"entry\"; */ \"k\" = \"v\";", "k", "v"},
        {"line comment", "// \"fake\" = \"x\";\n\"k\" = \"v\"; // trailing", "k", "v"},
        {"comment between tokens", "\"k\" /* c */ = /* d */ \"v\" /* e */ ;", "k", "v"},
        {"unquoted key", "Frame_Rate.Title = \"Frame rate\";", "Frame_Rate.Title", "Frame rate"},
        {"key only", "\"Same\";", "Same", "Same"},
        {"UTF-8 text", "\"k\" = \"Gr\xc3\xbc\xc3\x9f\";", "k", QStringLiteral("Gr\u00fc\u00df")},
        {"UTF-8 byte-order mark", "\xef\xbb\xbf\"k\" = \"v\";", "k", "v"},
        {"empty value", "\"k\" = \"\";", "k", ""},
        {"last of duplicates", "\"k\" = \"1\"; \"k\" = \"2\";", "k", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Error error;
        const auto table = StringsTable::parse(QByteArray(c.text), &error);
        ASSERT_TRUE(table) << error.localizedDescription().toStdString();
        ASSERT_TRUE(table->contains(c.key));
        // Compared as UTF-16 strings, so non-ASCII results must match code unit for code unit.
        EXPECT_EQ(table->value(c.key).toStdU16String(), c.value.toStdU16String());
    }
}

TEST(StringsTable, ReadsUtf16WithAByteOrderMark) {
    const QString text = QStringLiteral("\"Hello\" = \"Gr\u00fc\u00df Gott\";\n\"Bye\" = \"Tsch\u00fc\u00df\";");
    for (auto encoding : {QStringEncoder::Utf16LE, QStringEncoder::Utf16BE}) {
        // WriteBom puts a byte-order mark first, the only sign in these bytes of which byte order
        // was used.
        QStringEncoder encoder(encoding, QStringEncoder::Flag::WriteBom);
        const QByteArray bytes = encoder(text);
        const auto table = StringsTable::parse(bytes);
        ASSERT_TRUE(table);
        EXPECT_EQ(table->value("Hello"), QStringLiteral("Gr\u00fc\u00df Gott"));
        EXPECT_EQ(table->value("Bye"), QStringLiteral("Tsch\u00fc\u00df"));
    }
}

TEST(StringsTable, MalformedTablesGiveAnErrorWithTheLine) {
    const struct {
        const char* name;
        const char* text;
        const char* line;
    } cases[] = {
        {"missing semicolon", "\"a\" = \"b\";\n\"c\" = \"d\"\n\"e\" = \"f\";", "line 3"},
        {"unterminated string", "\"a\" = \"b;\n", "line 2"},
        {"unterminated comment", "\"a\" = \"b\";\n/* open", "line 2"},
        {"missing value", "\"a\" = ;", "line 1"},
        {"stray character", "\"a\" = \"b\";\n\n@", "line 3"},
        {"escape without digits", "\"a\" = \"\\Uzz\";", "line 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Error error;
        EXPECT_FALSE(StringsTable::parse(QByteArray(c.text), &error));
        EXPECT_TRUE(error.localizedDescription().contains(c.line)) << error.localizedDescription().toStdString();
    }
    // Empty bytes and a lone comment are valid input, giving empty tables instead of errors.
    EXPECT_TRUE(StringsTable::parse(QByteArray())->isEmpty());
    EXPECT_TRUE(StringsTable::parse(" /* only a comment */ \n")->isEmpty());
}
