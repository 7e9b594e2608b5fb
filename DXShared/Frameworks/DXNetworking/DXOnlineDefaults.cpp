/*
 * Holds a table of settings supplied by a server (links, text, a version number and a date) with a
 * cached copy and a bundled copy as fallbacks. The constructor loads the cached table from the
 * application support folder, or the bundle's when the cache is unusable, as both the current and
 * the start table, then queues a download on its own dispatch queue. load enforces https,
 * reachability, a 2xx status and a dictionary plist, keeps only known keys with the right kind of
 * value, replaces the current table and writes the cache. finishLoad wakes waiters and sets the
 * retry backoff; all shared fields are accessed under m_mutex and readers receive copies.
 */
#include "DXOnlineDefaults.h"

#include "Bundle.h"
#include "DXLog.h"
#include "DXSynchronousRequest.h"
#include "DispatchQueue.h"
#include "InfoPlist.h"
#include "LocalizedString.h"
#include "PropertyList.h"
#include "StandardPaths.h"
#include "URLReachability.h"
#include "UserDefaults.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

using namespace std::chrono_literals;

namespace {

// The kind of value a known key must hold; hasExpectedKind checks a value against it.
enum class ValueKind { Link, Text, VersionNumber, Date };

// Every key the system knows, with the kind of value it must hold.
const QHash<QString, ValueKind>& knownKeys() {
    // Any key not in this table is dropped by acceptedEntries, whatever its value.
    static const QHash<QString, ValueKind> keys = {
        {DXDraxoURLKey, ValueKind::Link},
        {DXProductURLKey, ValueKind::Link},
        {DXFaqURLKey, ValueKind::Link},
        {DXFeedbackURLKey, ValueKind::Link},
        {DXVersionHistoryKey, ValueKind::Link},
        {DXUpsale1to1RemoteCoaching, ValueKind::Link},
        {DXAppStoreXMLURLKey, ValueKind::Link},
        {DXDraxoForumURLKey, ValueKind::Link},
        {DXDraxoBackstageURLKey, ValueKind::Link},
        {DXAlmanacWebURLKey, ValueKind::Link},
        {DXAlmanacFeedURLKey, ValueKind::Link},
        {DXFacebookURLKey, ValueKind::Link},
        {DXTwitterURLKey, ValueKind::Link},
        {DXFeedbackAssistantFormURL, ValueKind::Link},
        {DXCoachingURLKey, ValueKind::Link},
        {DXHelpPageURLKey, ValueKind::Link},
        {DXCrashLogURLKey, ValueKind::Link},
        {UDAppcastFeedURLKey, ValueKind::Link},
        {UDAppcastBetaFeedURLKey, ValueKind::Link},
        {UDAppcastNightlyFeedURLKey, ValueKind::Link},
        {UDPlusAppcastFeedULRKey, ValueKind::Link},
        {DXStillCameraListURLKey, ValueKind::Link},
        {DXFeedbackFailureMail, ValueKind::Text},
        {DXFTPServerKey, ValueKind::Text},
        {DXInternalVersionKey, ValueKind::VersionNumber},
        {DXModificationDate, ValueKind::Date},
    };
    return keys;
}

// Links the system may open or post to: web pages and mail.
QUrl acceptableLink(const QString& text) {
    // StrictMode rejects malformed text and relative links are refused. mailto needs a non-empty
    // address part, and http/https need a host. Every other scheme yields an empty QUrl.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) {
        return QUrl();
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto")) {
        return url.path().isEmpty() ? QUrl() : url;
    }
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty()) {
        return url;
    }
    return QUrl();
}

bool isText(const QVariant& value) { return value.typeId() == QMetaType::QString; }

// Link values must be strings that acceptableLink accepts. Version numbers may be strings, 64-bit
// integers or doubles, and dates may be strings or QDateTime values.
bool hasExpectedKind(const QVariant& value, ValueKind kind) {
    switch (kind) {
    case ValueKind::Link:
        return isText(value) && acceptableLink(value.toString()).isValid();
    case ValueKind::Text:
        return isText(value);
    case ValueKind::VersionNumber:
        return isText(value) || value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::ULongLong
               || value.typeId() == QMetaType::Double;
    case ValueKind::Date:
        return isText(value) || value.typeId() == QMetaType::QDateTime;
    }
    // Reached only for a value outside the enum, since each listed kind returns above.
    return false;
}

// Guards the opener that tests install; openWithDesktop copies it and calls it outside the lock.
std::mutex gOpenerMutex;
std::function<bool(const QUrl&)> gOpener;

bool openWithDesktop(const QUrl& url) {
    std::function<bool(const QUrl&)> opener;
    {
        std::lock_guard lock(gOpenerMutex);
        opener = gOpener;
    }
    // The opener's result is handed back, but openURLForKey ignores it.
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

// A dictionary read from a file, or nullopt when the file is missing or holds anything else.
std::optional<QVariantMap> readTable(const QString& path) {
    // isFile rejects both a missing path and a folder, so neither reaches the plist parser.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        return std::nullopt;
    }
    const auto value = platform::PropertyList::fromFile(path);
    // A list or scalar at the top level is treated like a missing file.
    if (!value || value->typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    return value->toMap();
}

} // namespace

// The name comes from the bundle name, or the application name when that is empty. The server is
// the user default when it is set, otherwise the built-in default. The cache goes in the
// application support folder under the company and application names, and the fallback is the
// bundle resource <name>.xml.
DXOnlineDefaults::Configuration DXOnlineDefaults::Configuration::standard() {
    Configuration configuration;
    configuration.name = InfoPlist::bundleName();
    if (configuration.name.isEmpty()) {
        configuration.name = QCoreApplication::applicationName();
    }
    configuration.version = InfoPlist::bundleVersion();
    const QString server = platform::UserDefaults::standardUserDefaults().stringForKey(DXOnlineDefaultsServerKey);
    configuration.server = QUrl(server.isEmpty() ? DXOnlineDefaultsDefaultServer : server);
    configuration.cacheFolder = platform::StandardPaths::applicationSupportDirectory() + QLatin1Char('/') + kCompanyName
                                + QLatin1Char('/') + configuration.name;
    configuration.fallbackPath =
        platform::Bundle::mainBundle()->pathForResource(configuration.name, QStringLiteral("xml"));
    return configuration;
}

// madeNow becomes true only in the call that runs the initializer, so that call skips the reload
// its own constructor just queued. Later calls ask reloadIfNeeded for a fresh download. Static
// initialization makes concurrent first callers wait for the single instance.
DXOnlineDefaults& DXOnlineDefaults::sharedOnlineDefaults() {
    bool madeNow = false;
    // Never destroyed: a download still running at exit must not hold the process.
    static DXOnlineDefaults* const instance = [&madeNow] {
        auto* defaults = new DXOnlineDefaults(Configuration::standard());
        // Give the first download a moment, so that a quick server is used at once; callers
        // must nevertheless expect the start table.
        defaults->waitForFirstLoad(200ms);
        madeNow = true;
        return defaults;
    }();
    if (!madeNow) {
        instance->reloadIfNeeded();
    }
    return *instance;
}

// The retry delay starts at firstRetryDelay, and finishLoad doubles it after each reply that
// brings no usable table.
DXOnlineDefaults::DXOnlineDefaults(Configuration configuration, QObject* parent)
    : QObject(parent), m_configuration(std::move(configuration)), m_retryDelay(m_configuration.firstRetryDelay),
      m_downloadQueue(std::make_unique<platform::DispatchQueue>(QStringLiteral("DXOnlineDefaults.download"))) {
    // The folder exists from the start: other parts keep their files beside the cache.
    ensureCacheFolder();
    // The start table is in place before the download is queued, so readers see the cached or
    // bundled values until a download replaces them. m_applicationDefaults keeps the start table
    // for comparison in replaceOnlineDefaultsInBundle.
    const QVariantMap start = loadDefaultsDictFromApplicationSupport();
    {
        std::lock_guard lock(m_mutex);
        m_defaults = start;
        m_applicationDefaults = start;
    }
    loadDefaultsDictFromURL(requestURL().toString(QUrl::FullyEncoded));
}

DXOnlineDefaults::~DXOnlineDefaults() {
    // Runs a download still queued, then joins the queue's thread.
    m_downloadQueue.reset();
}

// Every accessor returns a copy taken under the lock, so the download thread can replace the
// tables at any time.
QVariantMap DXOnlineDefaults::defaults() const {
    std::lock_guard lock(m_mutex);
    return m_defaults;
}

QVariantMap DXOnlineDefaults::applicationDefaults() const {
    std::lock_guard lock(m_mutex);
    return m_applicationDefaults;
}

QUrl DXOnlineDefaults::connectionURL() const {
    std::lock_guard lock(m_mutex);
    return m_connectionURL;
}

QString DXOnlineDefaults::connectedHost() const { return connectionURL().host(); }

QVariant DXOnlineDefaults::objectForKey(const QString& key) const {
    std::lock_guard lock(m_mutex);
    return m_defaults.value(key);
}

// Strings are trimmed and lowercased: "yes", "true" or any non-zero integer text such as " YES "
// or "2" is true, and "no", "" or "abc" is false. Other types use QVariant::toBool.
bool DXOnlineDefaults::boolForKey(const QString& key) const {
    const QVariant value = objectForKey(key);
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed().toLower();
        return text == QLatin1String("yes") || text == QLatin1String("true") || text.toLongLong() != 0;
    }
    return value.toBool();
}

// The link is checked again on each read, and any non-string value gives an empty URL.
QUrl DXOnlineDefaults::URLForKey(const QString& key) const {
    const QVariant value = objectForKey(key);
    return isText(value) ? acceptableLink(value.toString()) : QUrl();
}

QString DXOnlineDefaults::currentUserLocale() { return QLocale::system().name(); }

// A key without an acceptable link opens nothing.
void DXOnlineDefaults::openURLForKey(const QString& key) const {
    const QUrl url = URLForKey(key);
    if (url.isValid()) {
        openWithDesktop(url);
    }
}

// Without an acceptable link no item is made, so a menu never shows an entry that would open
// nothing.
std::unique_ptr<QAction> DXOnlineDefaults::menuItemForURLKey(const QString& key) {
    if (!URLForKey(key).isValid()) {
        return nullptr;
    }
    return menuItemForKey(key, [this](QAction* item) { openURLForMenuItem(item); });
}

// The title is the localized string for the key, or the key itself when none exists. The key is
// stored in the item's data, where openURLForMenuItem reads it back. The connection uses this as
// context and is also removed with the action, so raw is only used while the action exists.
std::unique_ptr<QAction> DXOnlineDefaults::menuItemForKey(const QString& key, std::function<void(QAction*)> action) {
    auto item = std::make_unique<QAction>(platform::localizedString(QStringLiteral("DXOnlineDefaults"), key, key));
    item->setData(key);
    item->setShortcut(QKeySequence());
    QAction* raw = item.get();
    connect(raw, &QAction::triggered, this, [raw, action = std::move(action)] {
        if (action) {
            action(raw);
        }
    });
    return item;
}

void DXOnlineDefaults::openURLForMenuItem(const QAction* item) const {
    if (item) {
        openURLForKey(item->data().toString());
    }
}

QString DXOnlineDefaults::cachePath() const {
    return m_configuration.cacheFolder + QLatin1Char('/') + m_configuration.name + QStringLiteral(".xml");
}

// Returns the folder, or an empty string when no folder is configured, a file in its place cannot
// be removed, or mkpath fails.
QString DXOnlineDefaults::ensureCacheFolder() const {
    const QString folder = m_configuration.cacheFolder;
    if (folder.isEmpty()) {
        return QString();
    }
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir()) {
        // A file where the folder belongs: replace it.
        if (!QFile::remove(folder)) {
            return QString();
        }
    }
    return QDir().mkpath(folder) ? folder : QString();
}

// Entries with unknown keys or values of the wrong kind are dropped, and each drop is logged when
// the domain's level is at least 2.
QVariantMap DXOnlineDefaults::acceptedEntries(const QVariantMap& table) {
    QVariantMap accepted;
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        const auto known = knownKeys().constFind(it.key());
        if (known != knownKeys().constEnd() && hasExpectedKind(it.value(), *known)) {
            accepted.insert(it.key(), it.value());
        } else if (sDomainLevel[127] >= 2) {
            DXLog(QStringLiteral("%s - Dropped online default %@"), __func__, it.key());
        }
    }
    return accepted;
}

// An empty map results when the bundled file is missing or is not a dictionary.
QVariantMap DXOnlineDefaults::loadDefaultsDictFromAppBundle() {
    const auto table = readTable(m_configuration.fallbackPath);
    if (!table) {
        DXLog(QStringLiteral("Loading OnlineDefaults from app bundle failed!"));
        return QVariantMap();
    }
    return acceptedEntries(*table);
}

// The cache is used only if it yields at least one accepted entry; otherwise the bundle's table is
// loaded. m_inLibrary records that the start table came from the cache, which changes what
// replaceOnlineDefaultsInBundle does.
QVariantMap DXOnlineDefaults::loadDefaultsDictFromApplicationSupport() {
    if (m_configuration.cacheFolder.isEmpty()) {
        DXLog(QStringLiteral("No User Application Support Path!"));
        return loadDefaultsDictFromAppBundle();
    }
    const auto table = readTable(cachePath());
    const QVariantMap accepted = table ? acceptedEntries(*table) : QVariantMap();
    if (accepted.isEmpty()) {
        DXLog(QStringLiteral("Loading OnlineDefaults from application support failed! Using app bundle instead!"));
        return loadDefaultsDictFromAppBundle();
    }
    m_inLibrary = true;
    return accepted;
}

// Any query, fragment and trailing slashes are removed from the server address, and the name and
// version are percent-encoded: a name "My App" with version 1.2 gives
// <server>/My%20App.xml?Version=1.2.
QUrl DXOnlineDefaults::requestURL() const {
    QString base = m_configuration.server.toString(QUrl::FullyEncoded | QUrl::RemoveQuery | QUrl::RemoveFragment);
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    const QString name = QString::fromLatin1(QUrl::toPercentEncoding(m_configuration.name));
    const QString version = QString::fromLatin1(QUrl::toPercentEncoding(m_configuration.version));
    return QUrl::fromEncoded(
        QStringLiteral("%1/%2.%3?Version=%4").arg(base, name, QStringLiteral("xml"), version).toLatin1(),
        QUrl::StrictMode);
}

// m_loadPending is set before queuing, so reloadIfNeeded cannot queue a second download while this
// one waits.
void DXOnlineDefaults::loadDefaultsDictFromURL(const QString& address) {
    {
        std::lock_guard lock(m_mutex);
        m_loadPending = true;
    }
    const QUrl url(address, QUrl::StrictMode);
    m_downloadQueue->async([this, url] { load(url); });
}

// A reload starts only after a request has actually been sent and answered (m_loaded), while no
// table has been accepted yet, no load is pending and the backoff time has passed. Until a first
// request is sent, it never starts one.
bool DXOnlineDefaults::reloadIfNeeded() {
    {
        std::lock_guard lock(m_mutex);
        if (!m_loaded || m_online || m_loadPending || std::chrono::steady_clock::now() < m_nextLoadAllowed) {
            return false;
        }
    }
    if (sDomainLevel[127] >= 2) {
        DXLog(QStringLiteral("Reload online defaults"));
    }
    loadDefaultsDictFromURL(requestURL().toString(QUrl::FullyEncoded));
    return true;
}

void DXOnlineDefaults::load(const QUrl& url) {
    // The table decides where forms with personal data go: it only comes over a checked
    // https connection.
    if (!url.isValid() || url.scheme() != QLatin1String("https")) {
        if (sDomainLevel[127] >= 1) {
            DXLog(QStringLiteral("%s - Online defaults are only fetched over https, not from %@"), __func__, url);
        }
        finishLoad(false);
        return;
    }
    // An unreachable host ends the attempt without a reply, so the backoff is left unchanged.
    if (!Reachability::isHostReachable(url) || !Reachability::isNetworkConnectionUp(url)) {
        finishLoad(false);
        return;
    }

    platform::Error error;
    const auto response =
        DXSynchronousRequest::send("GET", QNetworkRequest(url), QByteArray(), m_configuration.requestTimeout, &error);
    m_loaded = true;
    // A non-2xx status or an empty body counts as a reply, so finishLoad applies the backoff.
    if (!response || response->statusCode < 200 || response->statusCode > 299 || response->body.isEmpty()) {
        if (sDomainLevel[127] >= 1) {
            DXLog(QStringLiteral("Loading OnlineDefaults from server failed!"));
        }
        finishLoad(true);
        return;
    }

    platform::Error parseError;
    // Unparseable data, a list, any other non-dictionary value and a dictionary without known keys
    // all keep the current table and end in finishLoad(true) with backoff, because m_online stays
    // false.
    const auto value = platform::PropertyList::fromData(response->body, &parseError);
    if (!value) {
        if (sDomainLevel[127] >= 1) {
            DXLog(QStringLiteral("Online Defaults file is not a plist-file (%@)"), parseError);
        }
    } else if (value->typeId() == QMetaType::QVariantList) {
        if (sDomainLevel[127] >= 1) {
            DXLog(QStringLiteral("Online Defaults XML not a NSDictionary plist-file"));
        }
    } else if (value->typeId() != QMetaType::QVariantMap) {
        if (sDomainLevel[127] >= 1) {
            DXLog(QStringLiteral("Online Defaults file is not a plist-file (%@)"),
                  QStringLiteral("a %1, not a dictionary").arg(QString::fromLatin1(value->typeName())));
        }
    } else {
        const QVariantMap accepted = acceptedEntries(value->toMap());
        if (accepted.isEmpty()) {
            if (sDomainLevel[127] >= 1) {
                DXLog(QStringLiteral("%s - Online defaults hold no known key"), __func__);
            }
        } else {
            {
                std::lock_guard lock(m_mutex);
                m_defaults = accepted;
                m_connectionURL = url;
            }
            // Once m_online is set, reloadIfNeeded stops downloading.
            m_online = true;
            replaceOnlineDefaultsInBundle();
        }
    }
    finishLoad(true);
}

// Example with a first delay d: the first failing reply allows the next load after d and sets the
// delay to 2d, then 4d and so on, capped at maximumRetryDelay. Every attempt, successful or not,
// increments m_attemptsFinished and wakes waitForFirstLoad.
void DXOnlineDefaults::finishLoad(bool gotReply) {
    {
        std::lock_guard lock(m_mutex);
        m_loadPending = false;
        ++m_attemptsFinished;
        if (gotReply && !m_online) {
            m_nextLoadAllowed = std::chrono::steady_clock::now() + m_retryDelay;
            m_retryDelay = std::min(m_retryDelay * 2, m_configuration.maximumRetryDelay);
        }
    }
    m_loadFinished.notify_all();
}

// Returns false when no downloaded table was accepted. Writing is skipped when the server table
// equals a start table that came from the cache; in every other case the cache is written. A
// difference from a start table that came from the bundle is logged.
bool DXOnlineDefaults::replaceOnlineDefaultsInBundle() {
    if (!m_online || !m_loaded) {
        return false;
    }
    QVariantMap server;
    QVariantMap start;
    {
        std::lock_guard lock(m_mutex);
        server = m_defaults;
        start = m_applicationDefaults;
    }
    const bool differ = server != start;
    if (!differ && m_inLibrary) {
        return false;
    }
    if (ensureCacheFolder().isEmpty()) {
        return false;
    }
    platform::Error error;
    const bool written =
        platform::PropertyList::writeToFile(server, cachePath(), platform::PropertyList::Format::Xml, &error);
    if (!written && sDomainLevel[127] >= 1) {
        DXLog(QStringLiteral("%s - Writing %@ failed: %@"), __func__, cachePath(), error);
    }
    if (differ && !m_inLibrary) {
        DXLog(QStringLiteral("Online defaults differ from those in application bundle local. Please double check!"));
    }
    return written;
}

// Blocks until every queued download has run.
void DXOnlineDefaults::waitUntilIdle() { m_downloadQueue->waitUntilIdle(); }

// Any finished attempt counts, failed ones included. The predicate also covers an attempt that
// finished before the wait began. The result is false on timeout.
bool DXOnlineDefaults::waitForFirstLoad(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    return m_loadFinished.wait_for(lock, timeout, [this] { return m_attemptsFinished > 0; });
}

// An empty function restores opening through QDesktopServices.
void DXOnlineDefaults::setURLOpenerForTesting(std::function<bool(const QUrl&)> opener) {
    std::lock_guard lock(gOpenerMutex);
    gOpener = std::move(opener);
}
