/*
 * Tests the lifecycle of DXOnlineDefaults against a trusted local TLS server: the start table
 * comes from the cache folder, else from the fallback resource, else is empty, and a server reply
 * is then accepted, filtered and cached, or refused with a logged reason. Further tests cover the
 * reload back-off and which keys may be opened as URLs. The fixture sends log output to a file in
 * the temporary folder at a raised level for one domain, so tests can search the messages, and
 * TearDown restores that level and the URL opener. Every table object is made through start(),
 * which waits until the first download has ended, so checks never race it.
 */
#include "DXLog.h"
#include "DXOnlineDefaults.h"
#include "LocalHttpServer.h"
#include "SharedCertificate.h"

#include "PropertyList.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

// An unreadable file gives empty bytes, which SetUp reports as a missing resource.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Identity of a file's current content: a replaced file (atomic write) gets a new inode.
struct FileStamp {
    // A file replaced by an atomic write gets a new inode even if its time stamp does not change.
    ino_t inode = 0;
    // Nanoseconds since the epoch: 2 s and 5 ns give 2000000005.
    qint64 modified = 0;
    bool operator==(const FileStamp&) const = default;
    static FileStamp of(const QString& path) {
        struct stat info {};
        // When stat fails the stamp is all zero, so two missing files compare equal.
        if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
            return {};
        }
        return {info.st_ino, qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
    }
};

// A TLS version server on 127.0.0.1 that the client trusts, a private cache folder, the
// fallback table from Resources/, and a log file to read the messages from.
class OnlineDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString reason;
        const auto& certificate = nettest::sharedCertificate(&reason);
        ASSERT_TRUE(certificate) << "no TLS server: " << reason.toStdString();
        trust = std::make_unique<nettest::TrustCertificate>(certificate->certificate);
        server = std::make_unique<nettest::LocalHttpServer>(certificate);
        ASSERT_TRUE(server->isListening());
        ASSERT_TRUE(dir.isValid());
        fallbackPath = platform::testing::resourcesDir() + QStringLiteral("/Framewright.xml");
        fallbackBytes = readFile(fallbackPath);
        ASSERT_FALSE(fallbackBytes.isEmpty()) << "Resources/Framewright.xml";
        const auto table = platform::PropertyList::fromData(fallbackBytes);
        ASSERT_TRUE(table && table->typeId() == QMetaType::QVariantMap);
        fallback = table->toMap();

        // Any log left open is closed first, so the destination and the new file take effect for
        // this test.
        DXLogClose();
        DXLogSetDestination(DXLogDestinationFile);
        ASSERT_TRUE(DXLogOpen(dir.filePath(QStringLiteral("test.log"))));
        // The domain's current level is saved so TearDown can put it back after the test raises
        // it.
        savedLevel = DXLogDomainLevel(127);
        DXLogSetDomainLevel(127, 2);
    }
    void TearDown() override {
        DXLogClose();
        DXLogSetDomainLevel(127, savedLevel);
        DXOnlineDefaults::setURLOpenerForTesting(nullptr);
    }

    // An empty serverUrl means the fixture's TLS server; a zero first retry delay lets a reload
    // start immediately, and the 3 s timeout keeps failures short.
    DXOnlineDefaults::Configuration configuration(const QUrl& serverUrl = QUrl()) const {
        DXOnlineDefaults::Configuration c;
        c.name = QStringLiteral("Framewright");
        c.version = QStringLiteral("1234");
        c.server = serverUrl.isEmpty() ? server->url(QString()) : serverUrl;
        // The cache sits several folders deep, with a space in the path, so the object must create
        // the whole chain.
        c.cacheFolder = dir.filePath(QStringLiteral("Application Support/Draxo/Framewright"));
        c.fallbackPath = fallbackPath;
        c.requestTimeout = 3s;
        c.firstRetryDelay = 0ms;
        return c;
    }
    // Makes the table object and waits for its first download to end.
    std::unique_ptr<DXOnlineDefaults> start(const DXOnlineDefaults::Configuration& c) {
        auto defaults = std::make_unique<DXOnlineDefaults>(c);
        defaults->waitUntilIdle();
        return defaults;
    }
    // Body and status are captured by value, so the handler stays valid after the caller's data is
    // gone.
    void serve(const QByteArray& body, int status = 200) {
        server->setHandler([body, status](const nettest::Request&) {
            return nettest::Reply{status, "text/xml", body};
        });
    }
    QString log() const { return DXLogContent(); }
    // The cached table uses the configured name with ".xml" inside the cache folder.
    QString cachePath() const { return configuration().cacheFolder + QStringLiteral("/Framewright.xml"); }

    std::unique_ptr<nettest::TrustCertificate> trust;
    std::unique_ptr<nettest::LocalHttpServer> server;
    QTemporaryDir dir;
    QString fallbackPath;
    QByteArray fallbackBytes;
    QVariantMap fallback;
    long savedLevel = 0;
};

QByteArray xmlOf(const QVariant& value) {
    return platform::PropertyList::toData(value, platform::PropertyList::Format::Xml);
}

} // namespace

TEST_F(OnlineDefaultsTest, ADictionaryIsUsedAndCachedOnceAndNotRewrittenWhenEqual) {
    // The server answers with the same bytes as the resource, so the online table equals the start
    // table.
    serve(fallbackBytes);
    {
        auto defaults = start(configuration());
        // No cache exists yet, so the start table came from the resources, not from the library
        // folder.
        EXPECT_FALSE(defaults->isInLibrary());
        EXPECT_TRUE(defaults->isLoaded());
        EXPECT_TRUE(defaults->isOnline());
        EXPECT_EQ(defaults->defaults(), fallback);
        EXPECT_EQ(defaults->connectedHost(), QStringLiteral("127.0.0.1"));
        ASSERT_EQ(server->requestCount(), 1);
        const nettest::Request request = server->requests().first();
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.path(), QStringLiteral("/Framewright.xml"));
        // The request carries the configured version as its only query item.
        EXPECT_EQ(request.query(), QStringLiteral("Version=1234"));
        EXPECT_EQ(defaults->connectionURL(), defaults->requestURL());
    }
    // The accepted server table is written to the cache, and nothing is logged about a difference
    // because it equals the resources.
    ASSERT_TRUE(QFileInfo(cachePath()).isFile()) << "the first server table is cached";
    EXPECT_FALSE(log().contains(QStringLiteral("differ"))) << log().toStdString();
    // When python is available, its plistlib must read the cached file, so the cache is a standard
    // property list and not a private format.
    const QString python = platform::testing::findTool(QStringLiteral("python3"));
    if (!python.isEmpty()) {
        QProcess plistlib;
        plistlib.start(python,
                       {QStringLiteral("-c"),
                        QStringLiteral("import plistlib, sys; print(plistlib.load(open(sys.argv[1], 'rb'))['FaqURL'])"),
                        cachePath()});
        ASSERT_TRUE(plistlib.waitForFinished(20000));
        EXPECT_EQ(plistlib.readAllStandardOutput().trimmed(),
                  fallback.value(QStringLiteral("FaqURL")).toString().toUtf8());
    }

    // Next start: the table comes from the cache, and the same reply leaves the file alone.
    const FileStamp written = FileStamp::of(cachePath());
    {
        // Second start: the table now comes from the cache, and the identical server reply reports
        // nothing to replace.
        auto defaults = start(configuration());
        EXPECT_TRUE(defaults->isInLibrary());
        EXPECT_TRUE(defaults->isOnline());
        EXPECT_FALSE(defaults->replaceOnlineDefaultsInBundle());
    }
    // The same inode and modification time show the cache file was not rewritten.
    EXPECT_EQ(FileStamp::of(cachePath()), written);

    // A changed table replaces the cache; it started from the cache, so nothing is "differ".
    QVariantMap changed = fallback;
    // Only one address changes, so the new table differs from both the cache and the resources.
    changed.insert(DXFaqURLKey, QStringLiteral("https://www.draxo.com/faq-2/"));
    serve(xmlOf(changed));
    {
        auto defaults = start(configuration());
        // Lookups use the new server value, while applicationDefaults still gives the resource
        // table.
        EXPECT_EQ(defaults->URLForKey(DXFaqURLKey), QUrl(QStringLiteral("https://www.draxo.com/faq-2/")));
        EXPECT_EQ(defaults->applicationDefaults(), fallback);
    }
    // The cache was replaced, and it reads back as exactly the served table.
    EXPECT_NE(FileStamp::of(cachePath()), written);
    EXPECT_EQ(platform::PropertyList::fromFile(cachePath())->toMap(), changed);
    EXPECT_FALSE(log().contains(QStringLiteral("differ")));
}

TEST_F(OnlineDefaultsTest, AServerTableDifferentFromTheResourcesIsReported) {
    QVariantMap changed = fallback;
    changed.insert(DXProductURLKey, QStringLiteral("https://www.draxo.com/new/"));
    // Starting with no cache, the start table is the resources, so a server table that differs
    // from them is logged.
    serve(xmlOf(changed));
    auto defaults = start(configuration());
    EXPECT_TRUE(defaults->isOnline());
    EXPECT_TRUE(log().contains(
        QStringLiteral("Online defaults differ from those in application bundle local. Please double check!")));
}

TEST_F(OnlineDefaultsTest, RefusedRepliesKeepTheStartTableAndWriteNothing) {
    struct Case {
        const char* name;
        QByteArray body;
        int status;
        const char* logged;
    } cases[] = {
        {"array", xmlOf(QVariantList{QStringLiteral("https://www.draxo.com/")}), 200,
         "Online Defaults XML not a NSDictionary plist-file"},
        {"garbage", QByteArray("<html><body>Moved</body></html>"), 200, "Online Defaults file is not a plist-file ("},
        {"string", xmlOf(QStringLiteral("hello")), 200, "Online Defaults file is not a plist-file ("},
        {"no known key", xmlOf(QVariantMap{{QStringLiteral("Evil"), QStringLiteral("https://evil.example/")}}), 200,
         "Online defaults hold no known key"},
        {"not found", QByteArray("<plist><dict/></plist>"), 404, "Loading OnlineDefaults from server failed!"},
        {"empty", QByteArray(), 200, "Loading OnlineDefaults from server failed!"},
    };
    // Each case gets cleared request records and a fresh object; the cache path is expected never
    // to appear, so earlier cases leave nothing behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->clearRequests();
        serve(c.body, c.status);
        auto defaults = start(configuration());
        EXPECT_EQ(server->requestCount(), 1);
        // A refused reply still counts as loaded, since a reply came, but not as online, and the
        // start table stays in use.
        EXPECT_TRUE(defaults->isLoaded());
        EXPECT_FALSE(defaults->isOnline());
        EXPECT_EQ(defaults->defaults(), fallback);
        // The connection URL stays empty when no server table was taken.
        EXPECT_TRUE(defaults->connectionURL().isEmpty());
        EXPECT_TRUE(log().contains(QString::fromLatin1(c.logged))) << log().toStdString();
        EXPECT_FALSE(QFileInfo::exists(cachePath()));
        // The cache folder is created even when no table is written into it.
        EXPECT_TRUE(QFileInfo(configuration().cacheFolder).isDir()) << "the folder exists all the same";
    }
}

TEST_F(OnlineDefaultsTest, AfterARefusedReplyOnlyOneReloadIsPendingAndBackOffHolds) {
    // An empty list is refused, so the object starts offline and may reload.
    serve(xmlOf(QVariantList{}));
    DXOnlineDefaults::Configuration c = configuration();
    c.firstRetryDelay = 0ms;
    c.requestTimeout = 300ms;
    auto defaults = start(c);
    ASSERT_EQ(server->requestCount(), 1);

    // A slow server: the reload stays pending while lookups keep asking.
    server->setHandler([](const nettest::Request&) {
        nettest::Reply reply;
        reply.hang = true;
        return reply;
    });
    // The first call starts a reload and answers true; while it hangs, every further call answers
    // false, so only one load is ever pending.
    EXPECT_TRUE(defaults->reloadIfNeeded());
    for (int i = 0; i < 20; ++i) {
        EXPECT_FALSE(defaults->reloadIfNeeded());
    }
    EXPECT_TRUE(log().contains(QStringLiteral("Reload online defaults")));
    // The pending load ends at the 300 ms timeout; the server saw the first load and this one.
    defaults->waitUntilIdle(); // the pending load times out
    EXPECT_EQ(server->requestCount(), 2);

    // Now the back-off has grown past zero for a long-waiting configuration.
    c.firstRetryDelay = 1h;
    serve(xmlOf(QVariantList{}));
    server->clearRequests();
    auto patient = start(c);
    EXPECT_EQ(server->requestCount(), 1);
    EXPECT_FALSE(patient->reloadIfNeeded()) << "the back-off holds the next load";
    patient->waitUntilIdle();
    EXPECT_EQ(server->requestCount(), 1);
}

TEST_F(OnlineDefaultsTest, NoServerMeansTheStartTableSilently) {
    // Unresolvable host: nothing is sent, loaded stays NO, no reload is ever started.
    {
        auto defaults = start(configuration(QUrl(QStringLiteral("https://no-such-host.invalid"))));
        // An unresolvable host gives no reply, so the object is not loaded and never starts a
        // reload, yet the folder is still created.
        EXPECT_FALSE(defaults->isLoaded());
        EXPECT_FALSE(defaults->reloadIfNeeded());
        EXPECT_EQ(defaults->defaults(), fallback);
        EXPECT_TRUE(QFileInfo(configuration().cacheFolder).isDir());
    }
    // Plain http is never used for the table.
    nettest::LocalHttpServer plain;
    // The TLS server is also given a valid table, but the configuration below points at the plain
    // server.
    serve(fallbackBytes);
    plain.setHandler([this](const nettest::Request&) { return nettest::Reply{200, "text/xml", fallbackBytes}; });
    {
        auto defaults = start(configuration(plain.url(QString())));
        EXPECT_FALSE(defaults->isOnline());
        // The plain server sees no request at all: only https is used for the table.
        EXPECT_EQ(plain.requestCount(), 0);
    }
    // A server whose certificate is not trusted.
    trust.reset();
    {
        auto defaults = start(configuration());
        EXPECT_FALSE(defaults->isOnline());
        EXPECT_EQ(server->requestCount(), 0) << "the TLS handshake fails before any request";
        EXPECT_TRUE(log().contains(QStringLiteral("Loading OnlineDefaults from server failed!")));
    }
    // None of these attempts wrote a cache file.
    EXPECT_FALSE(QFileInfo::exists(cachePath()));
}

TEST_F(OnlineDefaultsTest, OnlyKnownKeysWithValuesOfTheirTypeAreAcceptedAndOpened) {
    // Known keys with values of the wrong scheme or type and a key that is not known are mixed
    // with acceptable ones.
    const QVariantMap served{
        {DXFaqURLKey, QStringLiteral("https://www.draxo.com/faq/")},
        {DXFeedbackURLKey, QStringLiteral("mailto:feedback@draxo.com")},
        {DXFeedbackAssistantFormURL, QStringLiteral("javascript:alert(1)")},
        {DXProductURLKey, QStringLiteral("file:///etc/passwd")},
        {DXDraxoForumURLKey, QStringLiteral("smb://attacker/share")},
        {DXTwitterURLKey, 42},
        {DXFeedbackFailureMail, QStringLiteral("feedback@draxo.com")},
        {DXInternalVersionKey, 17},
        {QStringLiteral("Evil"), QStringLiteral("https://evil.example/")},
    };
    serve(xmlOf(served));
    auto defaults = start(configuration());
    ASSERT_TRUE(defaults->isOnline());
    const QVariantMap table = defaults->defaults();
    // Only four entries pass, listed in map key order: the internal version as a number, the FAQ
    // address over https, the feedback address as a mailto URL and the failure mail as plain text.
    EXPECT_EQ(table.keys(), (QStringList{DXInternalVersionKey, DXFaqURLKey, DXFeedbackFailureMail, DXFeedbackURLKey}));
    EXPECT_FALSE(defaults->URLForKey(DXFeedbackAssistantFormURL).isValid());
    EXPECT_FALSE(defaults->URLForKey(DXProductURLKey).isValid());
    // Unknown keys are dropped from the table, not only refused at lookup.
    EXPECT_TRUE(defaults->objectForKey(QStringLiteral("Evil")).isNull());

    QList<QUrl> opened;
    DXOnlineDefaults::setURLOpenerForTesting([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    // openURLForKey opens only accepted URL entries; filtered and unknown keys open nothing.
    for (const QString& key : {DXFaqURLKey, DXFeedbackURLKey, DXProductURLKey, DXFeedbackAssistantFormURL,
                               DXDraxoForumURLKey, QStringLiteral("Evil"), QStringLiteral("Unknown")}) {
        defaults->openURLForKey(key);
    }
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(QStringLiteral("https://www.draxo.com/faq/")),
                                   QUrl(QStringLiteral("mailto:feedback@draxo.com"))}));
}

TEST_F(OnlineDefaultsTest, StartTableComesFromTheCacheElseTheResourcesElseNothing) {
    const QString unreachable = QStringLiteral("https://no-such-host.invalid");
    // A damaged cache: the resources serve.
    QDir().mkpath(configuration().cacheFolder);
    {
        QFile file(cachePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a property list");
    }
    {
        auto defaults = start(configuration(QUrl(unreachable)));
        EXPECT_FALSE(defaults->isInLibrary());
        EXPECT_EQ(defaults->defaults(), fallback);
        EXPECT_TRUE(log().contains(
            QStringLiteral("Loading OnlineDefaults from application support failed! Using app bundle instead!")));
    }
    // No cache and no resource: every lookup answers nothing.
    QFile::remove(cachePath());
    // With neither cache nor resource the table is empty, and lookups give an invalid URL and
    // false.
    DXOnlineDefaults::Configuration bare = configuration(QUrl(unreachable));
    bare.fallbackPath = dir.filePath(QStringLiteral("missing.xml"));
    {
        auto defaults = start(bare);
        EXPECT_TRUE(defaults->defaults().isEmpty());
        EXPECT_FALSE(defaults->URLForKey(DXFaqURLKey).isValid());
        EXPECT_FALSE(defaults->boolForKey(DXFaqURLKey));
        EXPECT_TRUE(log().contains(QStringLiteral("Loading OnlineDefaults from app bundle failed!")));
    }
    // A file standing where the cache folder belongs is replaced by the folder.
    QDir(configuration().cacheFolder).removeRecursively();
    {
        // An empty file occupies the cache folder's path.
        QFile file(configuration().cacheFolder);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    auto defaults = start(configuration(QUrl(unreachable)));
    // Starting the object removes the file and creates the folder in its place.
    EXPECT_TRUE(QFileInfo(configuration().cacheFolder).isDir());
}

// The shipped fallback table passes the filter unchanged, so no resource entry is lost at start.
TEST(OnlineDefaultsResources, TheFallbackTableHoldsOnlyAcceptedEntries) {
    const auto table =
        platform::PropertyList::fromFile(platform::testing::resourcesDir() + QStringLiteral("/Framewright.xml"));
    ASSERT_TRUE(table && table->typeId() == QMetaType::QVariantMap);
    const QVariantMap map = table->toMap();
    EXPECT_EQ(DXOnlineDefaults::acceptedEntries(map), map);
    for (const QString& key : {DXFeedbackAssistantFormURL, DXFaqURLKey, DXProductURLKey, DXDraxoURLKey,
                               DXVersionHistoryKey, DXStillCameraListURLKey}) {
        // These address keys must use https in the resource.
        EXPECT_EQ(QUrl(map.value(key).toString()).scheme(), QStringLiteral("https")) << key.toStdString();
    }
}
