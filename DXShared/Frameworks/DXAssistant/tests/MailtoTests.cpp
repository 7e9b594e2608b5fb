/*
 * Checks that mailto addresses built by DXMailtoURL and by DXFeedbackSession::mailURL survive a
 * round trip through an independent reader. Each test builds a URL and passes its encoded form to
 * a python3 one-liner through parseWithPython. It then compares the recipient, the set of header
 * names and the decoded values with what went in. Values holding &, #, ?, % or + must stay inside
 * their own header and not create new ones. A length limit must shorten the body and leave a
 * visible mark at the cut.
 */
#include "DXAssistantSession.h"
#include "DXFeedbackSession.h"
#include "DXMailtoURL.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

// The address read back by Python's urllib (an independent RFC 6068 reader): recipient and
// every header with its decoded values.
QJsonObject parseWithPython(const QUrl& url) {
    // An empty object means no python3 was found. The first test asserts on that, and the others
    // then fail on their value checks.
    const QString python = platform::testing::findTool(QStringLiteral("python3"));
    if (python.isEmpty())
        return {};
    QProcess process;
    // The script percent-decodes the path as the recipient and parses the query with
    // strict_parsing, so a malformed pair makes it exit nonzero. keep_blank_values keeps empty
    // headers visible. The URL goes in as its encoded bytes, so the script reads exactly what a
    // mail client would.
    process.start(
        python, {QStringLiteral("-c"),
                 QStringLiteral("import sys, json, urllib.parse as u\n"
                                "p = u.urlsplit(sys.argv[1])\n"
                                "print(json.dumps({'scheme': p.scheme, 'to': u.unquote(p.path), 'fragment': p.fragment,"
                                " 'headers': u.parse_qs(p.query, keep_blank_values=True, strict_parsing=True)}))\n"),
                 QString::fromLatin1(url.toEncoded())});
    // A timeout of 20000 ms or a nonzero exit records a non-fatal failure with the script's stderr
    // and yields an empty object.
    if (!process.waitForFinished(20000) || process.exitCode() != 0) {
        ADD_FAILURE() << process.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

} // namespace

TEST(Mailto, EveryHeaderValueIsEncodedOnItsOwn) {
    // Every separator here would add cc or bcc headers if it were left unescaped inside the body.
    const QString body = QStringLiteral("Frames & sound #1\n&cc=attacker@example.com\n?bcc=x@y 100% + Grüße");
    const QUrl url = DXMailtoURL::make(QStringLiteral("support@draxo.com"), QStringLiteral("Feedback & more"), body);
    const QJsonObject parsed = parseWithPython(url);
    ASSERT_FALSE(parsed.isEmpty());
    EXPECT_EQ(parsed.value(QStringLiteral("scheme")).toString(), QStringLiteral("mailto"));
    EXPECT_EQ(parsed.value(QStringLiteral("to")).toString(), QStringLiteral("support@draxo.com"));
    EXPECT_TRUE(parsed.value(QStringLiteral("fragment")).toString().isEmpty());
    const QJsonObject headers = parsed.value(QStringLiteral("headers")).toObject();
    // QJsonObject::keys() is sorted, so this list of exactly two names also catches any injected
    // header.
    EXPECT_EQ(headers.keys(), (QStringList{QStringLiteral("body"), QStringLiteral("subject")}));
    EXPECT_EQ(headers.value(QStringLiteral("subject")).toArray().first().toString(), QStringLiteral("Feedback & more"));
    QString expected = body;
    // The test expects each line feed in the body to come back as CRLF.
    expected.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    EXPECT_EQ(headers.value(QStringLiteral("body")).toArray().first().toString(), expected);
}

TEST(Mailto, LongBodiesAreCutWithAMark) {
    // Each '&' encodes as %26, so the full body would take 60000 encoded bytes against a limit of
    // 4000.
    const QString body = QString(20000, QLatin1Char('&'));
    const QUrl url = DXMailtoURL::make(QStringLiteral("support@draxo.com"), QStringLiteral("S"), body, 4000);
    // The limit is measured on the encoded bytes of the whole URL, not on the decoded body.
    EXPECT_LE(url.toEncoded().size(), 4000);
    const QJsonObject parsed = parseWithPython(url);
    const QString decoded =
        parsed.value(QStringLiteral("headers")).toObject().value(QStringLiteral("body")).toArray().first().toString();
    EXPECT_TRUE(decoded.endsWith(QStringLiteral("[…]")));
    // More than 1000 ampersands, at 3 encoded bytes each, must survive. The cut must therefore
    // land near the limit and not far short of it.
    EXPECT_GT(decoded.count(QLatin1Char('&')), 1000);
}

TEST(Mailto, FeedbackMailCarriesTheRecordWithoutBreakingIt) {
    DXAssistantSession::setOnlineValueProvider(
        [](const QString&) { return QVariant(QStringLiteral("help@draxo.com")); });
    DXFeedbackSession session;
    session.setString(QStringLiteral("firstName"), QStringLiteral("Anna&Bo"));
    session.setString(QStringLiteral("answer2"), QStringLiteral("crash #3 &cc=x@y"));
    const QJsonObject parsed = parseWithPython(session.mailURL());
    DXAssistantSession::setOnlineValueProvider({});
    EXPECT_EQ(parsed.value(QStringLiteral("to")).toString(), QStringLiteral("help@draxo.com"));
    const QJsonObject headers = parsed.value(QStringLiteral("headers")).toObject();
    EXPECT_EQ(headers.keys(), (QStringList{QStringLiteral("body"), QStringLiteral("subject")}));
    const QString text = headers.value(QStringLiteral("body")).toArray().first().toString();
    // The & in the name and the &cc= text in the answer must come back as plain body text, not as
    // headers.
    EXPECT_TRUE(text.contains(QStringLiteral("Name: Anna&Bo ")));
    EXPECT_TRUE(text.contains(QStringLiteral("Answer 2: crash #3 &cc=x@y")));
    EXPECT_TRUE(text.contains(QStringLiteral("OS-Version: ")));
}
