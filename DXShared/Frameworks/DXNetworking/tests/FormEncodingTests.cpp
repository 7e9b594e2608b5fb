/*
 * Checks DXHTTPFormPost's URL form encoding in two ways: a body made from awkward fields (form
 * delimiters, reserved and percent characters, non-ASCII and supplementary-plane text, numbers,
 * booleans, an empty value and a key that itself needs escaping) must decode exactly through an
 * independent decoder run in python, and small dictionaries must encode to exact expected strings.
 * Unpaired surrogates are checked to be dropped from the output.
 */
#include "DXHTTPFormPost.h"
#include "FormDecoder.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace {

struct FieldCase {
    const char* name;
    QVariant value;
    // For non-string values this is their text form: 42 gives "42", -7 gives "-7" and true gives
    // "1".
    QString sent; // the field text a form decoder must give back
};

// Values that broke the old encoder: form delimiters, "+" (read as a blank), "#" (ends a
// URL), "%", non-ASCII text and characters outside the BMP.
const FieldCase kFields[] = {
    {"ampersand", QStringLiteral("Tom & Jerry"), QStringLiteral("Tom & Jerry")},
    {"equals", QStringLiteral("a=b"), QStringLiteral("a=b")},
    {"plus", QStringLiteral("C++ 1+1"), QStringLiteral("C++ 1+1")},
    {"hash", QStringLiteral("#1 fan"), QStringLiteral("#1 fan")},
    {"injection", QStringLiteral("x&email=evil@example.com"), QStringLiteral("x&email=evil@example.com")},
    {"percent", QStringLiteral("100% sure %41"), QStringLiteral("100% sure %41")},
    {"umlaut", QStringLiteral("Grüße aus Köln"), QStringLiteral("Grüße aus Köln")},
    {"kana", QStringLiteral("ストップモーション"), QStringLiteral("ストップモーション")},
    {"emoji", QString::fromUtf8("film \xF0\x9F\x8E\xAC"), QString::fromUtf8("film \xF0\x9F\x8E\xAC")},
    {"path", QStringLiteral("a/b:c?d"), QStringLiteral("a/b:c?d")},
    {"lines", QStringLiteral("one\r\ntwo"), QStringLiteral("one\r\ntwo")},
    {"number", 42, QStringLiteral("42")},
    {"negative", -7LL, QStringLiteral("-7")},
    {"flag", true, QStringLiteral("1")},
    {"empty", QString(), QString()},
    {"key & = +", QStringLiteral("v"), QStringLiteral("v")},
};

// QVariantMap orders by key, so the fields come out sorted by name, not in table order; the key
// "key & = +" checks that names are escaped as well as values.
QVariantMap fieldDictionary() {
    QVariantMap fields;
    for (const FieldCase& c : kFields) {
        fields.insert(QString::fromUtf8(c.name), c.value);
    }
    return fields;
}

} // namespace

TEST(FormEncoding, IndependentDecoderGetsBackEveryFieldExactly) {
    const QVariantMap fields = fieldDictionary();
    const QByteArray body = DXHTTPFormPost::formDataForDictionary(fields);
    QString reason;
    // With no python decoder available the test fails with the reason instead of passing without a
    // check.
    const auto decoded = nettest::decodeFormWithPython(body, &reason);
    ASSERT_TRUE(decoded) << "no independent form decoder: " << reason.toStdString();
    // The raw body is printed on a count mismatch so the wrong split is visible.
    ASSERT_EQ(decoded->size(), fields.size()) << body.constData();
    // Pairs go out in the dictionary's key order.
    qsizetype i = 0;
    // The decoded pairs must follow the dictionary's iteration order one for one.
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it, ++i) {
        EXPECT_EQ(decoded->at(i).first, it.key());
    }
    for (const FieldCase& c : kFields) {
        // Fields are found by name, so a value mismatch is reported per field even when the order
        // check above already failed.
        const auto found = std::find_if(decoded->begin(), decoded->end(),
                                        [&](const auto& pair) { return pair.first == QString::fromUtf8(c.name); });
        ASSERT_NE(found, decoded->end()) << c.name;
        EXPECT_EQ(found->second, c.sent) << c.name;
    }
}

// Exact bodies: a space becomes %20, not "+"; letters, digits and - . _ ~ pass unchanged; "é"
// becomes its UTF-8 bytes C3 A9 in upper-case hex; an empty dictionary gives an empty string.
TEST(FormEncoding, BodyIsPlainAsciiWithOnlyUnreservedCharactersLeftAlone) {
    struct Case {
        QVariantMap fields;
        QString body;
    } cases[] = {
        {{{QStringLiteral("name"), QStringLiteral("A&B")}, {QStringLiteral("note"), QStringLiteral("x y")}},
         QStringLiteral("name=A%26B&note=x%20y")},
        {{{QStringLiteral("q"), QStringLiteral("a=b+c#d")}}, QStringLiteral("q=a%3Db%2Bc%23d")},
        {{{QStringLiteral("safe"), QStringLiteral("Az09-._~")}}, QStringLiteral("safe=Az09-._~")},
        {{{QStringLiteral("u"), QStringLiteral("é")}}, QStringLiteral("u=%C3%A9")},
        {{}, QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DXHTTPFormPost::escapedParameterStringForDictionary(c.fields), c.body);
    }
}

TEST(FormEncoding, UnpairedSurrogatesAreDropped) {
    QString broken = QStringLiteral("ab");
    // A lone high surrogate between "a" and "b" cannot be written as UTF-8; the encoder leaves it
    // out, giving "k=ab".
    broken.insert(1, QChar(0xD800));
    EXPECT_EQ(DXHTTPFormPost::escapedParameterStringForDictionary({{QStringLiteral("k"), broken}}),
              QStringLiteral("k=ab"));
}
