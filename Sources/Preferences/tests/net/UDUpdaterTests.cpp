// The update check against a loopback https feed: the request carries the feed parameters,
// the newest version offered is told with its download page, nothing is downloaded or run;
// a feed address that is not https is never asked.
#include "InfoPlist.h"
#include "LocalHttpServer.h"
#include "SharedCertificate.h"
#include "TestEnvironment.h"
#include "UDUpdater.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// Builds an RSS 2.0 feed with one item per (version, link) pair. Each item also has an enclosure
// pointing at a runnable file, which resultFromFeed never reads, so passing tests show that only
// the page is offered.
QByteArray feed(const QList<std::tuple<QString, QString>>& versions) {
    // The channel has its own title, which must not end up as an item's title.
    QByteArray xml = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Framewright</title>";
    for (const auto& [version, link] : versions) {
        xml +=
            QStringLiteral(
                "<item><title>Framewright %1</title><version>%1</version><description>What is new in %1.</description>"
                "<link>%2</link><enclosure url=\"https://downloads.example/framewright-%1.run\" length=\"12\" "
                "type=\"application/octet-stream\"/></item>")
                .arg(version, link)
                .toUtf8();
    }
    return xml + "</channel></rss>";
}

class UDUpdaterTest : public ::testing::Test {
protected:
    // Each test gets fresh defaults, a local https server using the shared test certificate, and
    // trust for that certificate until the fixture ends.
    void SetUp() override {
        platform::UserDefaults::resetStandardUserDefaultsForTesting();
        QString reason;
        certificate = nettest::sharedCertificate(&reason);
        ASSERT_TRUE(certificate) << reason.toStdString();
        server = std::make_unique<nettest::LocalHttpServer>(*certificate);
        trust = std::make_unique<nettest::TrustCertificate>(certificate->certificate);
        ASSERT_TRUE(server->isListening());
        // Pointing UDFeedURL at the server makes feedRequestURL take the override branch, so the
        // online defaults are never consulted.
        defaults().setObject(server->url(QStringLiteral("/appcast.xml")).toString(), QStringLiteral("UDFeedURL"));
    }
    platform::UserDefaults& defaults() { return platform::UserDefaults::standardUserDefaults(); }
    // Lists the top level of the temporary home, hidden entries included, so a file written there
    // shows up as a difference.
    QStringList homeEntries() {
        return QDir(platform::testing::temporaryHome())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // Declared before server and trust, so it is destroyed after both.
    std::optional<nettest::TestCertificate> certificate;
    std::unique_ptr<nettest::LocalHttpServer> server;
    std::unique_ptr<nettest::TrustCertificate> trust;
};

// The newest of 0.9, 99.1 and 99.0 is 99.1 even though it is not listed last, which shows the
// choice is by version comparison rather than feed order.
TEST_F(UDUpdaterTest, TheRequestCarriesTheFeedParametersAndANewerVersionIsOffered) {
    // Turning the profile on makes the parameter list include the computer's profile as well as
    // the program's own entries.
    defaults().setBool(true, QStringLiteral("UDSendProfileInfo"));
    server->setHandler([](const nettest::Request&) {
        nettest::Reply reply;
        reply.contentType = "application/rss+xml";
        reply.body = feed({{QStringLiteral("0.9"), QStringLiteral("https://example.org/old")},
                           {QStringLiteral("99.1"), QStringLiteral("https://example.org/download")},
                           {QStringLiteral("99.0"), QStringLiteral("https://example.org/older")}});
        return reply;
    });
    const QStringList before = homeEntries();
    const UDUpdater::Result result = UDUpdater::checkNow();
    ASSERT_EQ(result.kind, UDUpdater::Result::Kind::UpdateAvailable) << result.failure.toStdString();
    EXPECT_EQ(result.version, QStringLiteral("99.1"));
    EXPECT_EQ(result.title, QStringLiteral("Framewright 99.1"));
    EXPECT_EQ(result.releaseNotes, QStringLiteral("What is new in 99.1."));
    EXPECT_EQ(result.downloadPage, QUrl(QStringLiteral("https://example.org/download")));

    // Exactly one request reached the server: the feed itself.
    ASSERT_EQ(server->requestCount(), 1);
    const nettest::Request request = server->requests().first();
    EXPECT_EQ(request.method, QByteArray("GET"));
    EXPECT_EQ(request.path(), QStringLiteral("/appcast.xml"));
    const QUrlQuery query(request.query());
    // Every parameter the popover lists goes with the request, with its value.
    const QVariantList parameters = UDUpdater::feedParameters();
    ASSERT_FALSE(parameters.isEmpty());
    // Compares the fully decoded value, so characters that had to be percent-encoded in the URL
    // still match the parameter's text.
    for (const QVariant& entry : parameters) {
        const QVariantMap parameter = entry.toMap();
        const QString key = parameter.value(QStringLiteral("key")).toString();
        EXPECT_TRUE(query.hasQueryItem(key)) << key.toStdString();
        EXPECT_EQ(query.queryItemValue(key, QUrl::FullyDecoded), parameter.value(QStringLiteral("value")).toString())
            << key.toStdString();
    }
    EXPECT_TRUE(query.hasQueryItem(QStringLiteral("versionString")));
    EXPECT_GT(query.queryItems().size(), 2); // the system profile went with it
    // Nothing was downloaded: one request, for the feed, and no new file.
    EXPECT_EQ(homeEntries(), before);
}

// The feed offers the current version and an older one. An equal version does not count as newer,
// so the result is UpToDate.
TEST_F(UDUpdaterTest, TheSameOrAnOlderVersionIsUpToDate) {
    const QString current = InfoPlist::shortVersionString();
    server->setHandler([current](const nettest::Request&) {
        nettest::Reply reply;
        reply.body = feed({{current, QStringLiteral("https://example.org/download")},
                           {QStringLiteral("0.1"), QStringLiteral("https://example.org/x")}});
        return reply;
    });
    EXPECT_EQ(UDUpdater::checkNow().kind, UDUpdater::Result::Kind::UpToDate);
}

// A 500 fails on the status, and a truncated document fails on the XML error. A newer version
// linked over http or file is skipped, which leaves no acceptable item and so reads as UpToDate
// rather than Failed.
TEST_F(UDUpdaterTest, BadFeedsAndBadAnswersFailWithAReason) {
    struct Case {
        int status;
        QByteArray body;
        UDUpdater::Result::Kind kind;
    };
    const Case cases[] = {
        {500, "oops", UDUpdater::Result::Kind::Failed},
        {200, "<rss><channel><item><version>99", UDUpdater::Result::Kind::Failed},
        // A newer version whose page is not https is not offered.
        {200, feed({{QStringLiteral("99.0"), QStringLiteral("http://example.org/download")}}),
         UDUpdater::Result::Kind::UpToDate},
        {200, feed({{QStringLiteral("99.0"), QStringLiteral("file:///usr/bin/true")}}),
         UDUpdater::Result::Kind::UpToDate},
    };
    for (const Case& c : cases) {
        // Capturing c by reference is fine here: checkNow is synchronous and the handler is
        // replaced before the loop moves on, so c is alive for the whole request.
        server->setHandler([&c](const nettest::Request&) {
            nettest::Reply reply;
            reply.status = c.status;
            reply.body = c.body;
            return reply;
        });
        const UDUpdater::Result result = UDUpdater::checkNow();
        EXPECT_EQ(result.kind, c.kind) << c.body.toStdString();
        // Failed results must carry a reason; UpToDate results need none.
        if (c.kind == UDUpdater::Result::Kind::Failed) {
            EXPECT_FALSE(result.failure.isEmpty());
        }
    }
}

// A plain http server is running and reachable, yet its request count stays at 0. The refusal
// happens in feedRequestURL before any request is made, for http, file and ftp alike.
TEST_F(UDUpdaterTest, AFeedAddressThatIsNotHttpsIsNeverAsked) {
    nettest::LocalHttpServer plain;
    for (const QString& address : {plain.url(QStringLiteral("/appcast.xml")).toString(),
                                   QStringLiteral("file:///etc/passwd"), QStringLiteral("ftp://example.org/feed")}) {
        defaults().setObject(address, QStringLiteral("UDFeedURL"));
        QString failure;
        EXPECT_FALSE(UDUpdater::feedRequestURL(&failure).isValid()) << address.toStdString();
        // Every refusal message names https.
        EXPECT_TRUE(failure.contains(QStringLiteral("https"))) << failure.toStdString();
        const UDUpdater::Result result = UDUpdater::checkNow();
        // checkNow reports the same refusal as Failed instead of asking anything.
        EXPECT_EQ(result.kind, UDUpdater::Result::Kind::Failed);
    }
    EXPECT_EQ(plain.requestCount(), 0);
}

// Exercises the threaded path. checkForUpdates returns at once, and the loop pumps events until
// checkFinished arrives or 20 seconds pass.
TEST_F(UDUpdaterTest, TheInteractiveCheckPresentsItsResultOnTheMainThread) {
    server->setHandler([](const nettest::Request&) {
        nettest::Reply reply;
        reply.body = feed({{QStringLiteral("99.2"), QStringLiteral("https://example.org/download")}});
        return reply;
    });
    std::optional<UDUpdater::Result> presented;
    bool onMainThread = false;
    // The presenter records whether it ran on the application's thread, which is the thread
    // dispatchMain has to target.
    UDUpdater::setPresenterForTesting([&](const UDUpdater::Result& result) {
        presented = result;
        onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    UDUpdater updater;
    bool finished = false;
    QObject::connect(&updater, &UDUpdater::checkFinished, [&] { finished = true; });
    updater.checkForUpdates(nullptr);
    QElapsedTimer waited;
    waited.start();
    while (!finished && waited.elapsed() < 20000) {
        // WaitForMoreEvents with a 50 ms cap sleeps until the posted main-thread work arrives
        // instead of spinning.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    // Restores the message box before asserting. Otherwise a failing assertion would leave a
    // presenter holding references to this test's dead locals for later tests.
    UDUpdater::setPresenterForTesting(nullptr);
    ASSERT_TRUE(finished);
    ASSERT_TRUE(presented);
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(presented->version, QStringLiteral("99.2"));
}

} // namespace
