#pragma once

// The online defaults: a table of the maker's web addresses and values (product page, FAQ,
// feedback page, form server, failure mail address, ...). At start it is read from the
// cache in the user's application-support folder, else from the copy in the resources; a
// fresh table is then fetched from the maker's version server over https, used at once when
// it is a valid table, and cached for the next start.
//
// Only the known keys below are kept, each with a value of its expected type (addresses
// must be absolute http, https or mailto URLs); anything else in a table is dropped, so a
// table can never point a form or a link somewhere the system does not expect.
//
// Lookups may come from any thread: the table in use is replaced as a whole.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QAction;

namespace platform {
class DispatchQueue;
}

inline const QString DXDraxoURLKey = QStringLiteral("DraxoURL");
inline const QString DXProductURLKey = QStringLiteral("ProductURL");
inline const QString DXFaqURLKey = QStringLiteral("FaqURL");
inline const QString DXFeedbackURLKey = QStringLiteral("FeedbackURL");
inline const QString DXVersionHistoryKey = QStringLiteral("VersionHistoryURL");
inline const QString DXUpsale1to1RemoteCoaching = QStringLiteral("Upsale1to1RemoteCoaching");
inline const QString DXAppStoreXMLURLKey = QStringLiteral("AppStoreXMLURL");
inline const QString DXDraxoForumURLKey = QStringLiteral("DraxoForumURL");
inline const QString DXDraxoBackstageURLKey = QStringLiteral("BackstageURL");
inline const QString DXAlmanacWebURLKey = QStringLiteral("DraxoAlmanacWebpageURL");
inline const QString DXAlmanacFeedURLKey = QStringLiteral("DraxoAlmanacRSSFeedURL");
inline const QString DXFacebookURLKey = QStringLiteral("FacebookURL");
inline const QString DXTwitterURLKey = QStringLiteral("TwitterURL");
inline const QString DXFeedbackAssistantFormURL = QStringLiteral("DXFeedbackAssistantFormURL");
inline const QString DXFeedbackFailureMail = QStringLiteral("FeedbackFailureMailAddress");
inline const QString DXCoachingURLKey = QStringLiteral("CoachingURL");
inline const QString DXHelpPageURLKey = QStringLiteral("HelpPageURL");
inline const QString DXCrashLogURLKey = QStringLiteral("CrashLogURL");
inline const QString DXFTPServerKey = QStringLiteral("FTPServer");
inline const QString DXInternalVersionKey = QStringLiteral("DXInternalVersionNumber");
inline const QString DXModificationDate = QStringLiteral("ModificationDate");
inline const QString UDAppcastFeedURLKey = QStringLiteral("UDFeedURL");
inline const QString UDAppcastBetaFeedURLKey = QStringLiteral("UDBetaFeedURL");
inline const QString UDAppcastNightlyFeedURLKey = QStringLiteral("UDNightlyFeedURL");
inline const QString UDPlusAppcastFeedULRKey = QStringLiteral("UDPlusFeedURL");
// Read by the camera test assistant; not exported under a constant name of its own.
inline const QString DXStillCameraListURLKey = QStringLiteral("StillCameraListURL");

// The user default naming the version server (scheme and host, optionally a port).
inline const QString DXOnlineDefaultsServerKey = QStringLiteral("DXOnlineDefaultsServerURL");
inline const QString DXOnlineDefaultsDefaultServer = QStringLiteral("https://version.draxo.com");

class DXOnlineDefaults : public QObject {
    Q_OBJECT
public:
    // Where the tables live and come from. standard() describes the running application.
    struct Configuration {
        QString name;         // the application's bundle name: file names and request path
        QString version;      // its bundleVersion: the request's "Version" parameter
        QUrl server;          // the version server, https only
        QString cacheFolder;  // <application support>/Draxo/<name>
        QString fallbackPath; // the resource <name>.xml
        std::chrono::milliseconds requestTimeout{std::chrono::seconds(60)};
        // After a refused or failed reply the next load waits this long, doubling up to
        // the maximum: lookups never queue a burst of downloads.
        std::chrono::milliseconds firstRetryDelay{std::chrono::seconds(30)};
        std::chrono::milliseconds maximumRetryDelay{std::chrono::hours(1)};

        static Configuration standard();
    };

    // The process-wide table, made on first use (which waits at most 0.2 s for the first
    // download). Every later call queues a new download when a reply came back without a
    // usable table, no download is pending and the back-off time has passed.
    static DXOnlineDefaults& sharedOnlineDefaults();

    // Reads the start table and queues the first download.
    explicit DXOnlineDefaults(Configuration configuration, QObject* parent = nullptr);
    ~DXOnlineDefaults() override;

    QVariantMap defaults() const;
    QVariantMap applicationDefaults() const;
    QUrl connectionURL() const;
    bool isOnline() const { return m_online; }
    bool isLoaded() const { return m_loaded; }
    bool isInLibrary() const { return m_inLibrary; }
    const Configuration& configuration() const { return m_configuration; }

    QVariant objectForKey(const QString& key) const;
    bool boolForKey(const QString& key) const;
    // An http, https or mailto URL; invalid when absent.
    QUrl URLForKey(const QString& key) const;
    // The table has no per-locale parts: these answer as the plain forms.
    QVariant objectForKey(const QString& key, const QString& /*locale*/) const { return objectForKey(key); }
    bool boolForKey(const QString& key, const QString& /*locale*/) const { return boolForKey(key); }
    QUrl URLForKey(const QString& key, const QString& /*locale*/) const { return URLForKey(key); }
    QVariant objectForKeyOfCurrentLocale(const QString& key) const { return objectForKey(key, currentUserLocale()); }
    bool boolForKeyOfCurrentLocale(const QString& key) const { return boolForKey(key, currentUserLocale()); }
    QUrl URLForKeyOfCurrentLocale(const QString& key) const { return URLForKey(key, currentUserLocale()); }
    // "ja_JP".
    static QString currentUserLocale();

    // Opens the key's URL with the desktop's handler; nothing without one.
    void openURLForKey(const QString& key) const;
    // A menu item opening the key's URL; null when the key has no URL now. Needs the GUI
    // application object.
    std::unique_ptr<QAction> menuItemForURLKey(const QString& key);
    // A menu item titled from the "DXOnlineDefaults" strings table (the key when it has no
    // entry), holding the key as its data, that calls action when triggered.
    std::unique_ptr<QAction> menuItemForKey(const QString& key, std::function<void(QAction*)> action);
    void openURLForMenuItem(const QAction* item) const;

    // The host of connectionURL; empty until a server table is in use.
    QString connectedHost() const;

    // Writes the server table to the cache; see the .cpp for when it does nothing.
    bool replaceOnlineDefaultsInBundle();
    // Queues a download from address (https only).
    void loadDefaultsDictFromURL(const QString& address);
    QVariantMap loadDefaultsDictFromAppBundle();
    QVariantMap loadDefaultsDictFromApplicationSupport();

    // Queues a download when the last reply gave no table and the back-off allows;
    // sharedOnlineDefaults() calls this. Returns whether one was queued.
    bool reloadIfNeeded();
    // "https://host/<name>.xml?Version=<build>".
    QUrl requestURL() const;
    // Makes the cache folder (and its parents) when missing; the supported-camera list
    // keeps its copy there too. Empty when it cannot be made.
    QString ensureCacheFolder() const;
    QString cachePath() const;

    // The entries of table with a known key and a value of the expected type.
    static QVariantMap acceptedEntries(const QVariantMap& table);

    // Waits until every queued download has finished (tests, shutdown).
    void waitUntilIdle();
    // Waits up to timeout for the first download attempt to end.
    bool waitForFirstLoad(std::chrono::milliseconds timeout);

    // Tests: replaces the desktop's URL handler (nullptr restores it).
    static void setURLOpenerForTesting(std::function<bool(const QUrl&)> opener);

private:
    void load(const QUrl& url);
    void finishLoad(bool gotReply);

    Configuration m_configuration;
    mutable std::mutex m_mutex; // guards the tables, the URL and the reload state
    QVariantMap m_defaults;
    QVariantMap m_applicationDefaults;
    QUrl m_connectionURL;
    std::atomic<bool> m_online{false};
    std::atomic<bool> m_loaded{false};
    std::atomic<bool> m_inLibrary{false};
    bool m_loadPending = false;
    int m_attemptsFinished = 0;
    std::chrono::milliseconds m_retryDelay{0};
    std::chrono::steady_clock::time_point m_nextLoadAllowed{};
    std::condition_variable m_loadFinished;
    std::unique_ptr<platform::DispatchQueue> m_downloadQueue;
};
