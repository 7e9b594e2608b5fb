/*
 * Checks an update feed and tells the user what it found. feedRequestURL picks the address: the
 * UDFeedURL user default if set, otherwise the online defaults' feed for the build's channel. It
 * refuses anything that is not https and appends the feed parameters as query items. checkNow
 * fetches that address synchronously and passes the body to resultFromFeed, which keeps the newest
 * acceptable item and compares it with the running version. checkForUpdates runs checkNow on the
 * global thread pool and posts the result to the main thread, where present calls the replaceable
 * presenter or shows a message box.
 */
#include "UDUpdater.h"

#include "DXFeedParameterController.h"
#include "DXLog.h"
#include "DXOnlineDefaults.h"
#include "DXSynchronousRequest.h"
#include "DXVersionCompare.h"
#include "Dispatch.h"
#include "InfoPlist.h"
#include "UserDefaults.h"
#include "Workspace.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <QUrlQuery>
#include <QXmlStreamReader>

namespace {

const QString FeedURLKey = QStringLiteral("UDFeedURL");
const QString SendProfileKey = QStringLiteral("UDSendProfileInfo");
// A feed is a small text; anything bigger is not one.
constexpr qsizetype MaximumFeedSize = 1 << 20;

// A function-local static, so it exists on first use and is shared by every caller of present.
// While it is an empty std::function, present falls back to the message box.
UDUpdater::Presenter& presenter() {
    static UDUpdater::Presenter instance;
    return instance;
}

bool isSecureWebAddress(const QUrl& url) {
    return url.isValid() && url.scheme() == QStringLiteral("https") && !url.host().isEmpty();
}

QString text(const char* english) { return QString::fromUtf8(english); }

} // namespace

UDUpdater::UDUpdater(QObject* parent) : QObject(parent) {}

QVariantList UDUpdater::profileData() const { return feedParameters(); }

QVariantList UDUpdater::feedParameters() {
    // The default is read on every call, so a change to UDSendProfileInfo applies to the next
    // request; the flag is passed through to the controller.
    const bool sendProfile = platform::UserDefaults::standardUserDefaults().boolForKey(SendProfileKey);
    return DXFeedParameterController().feedParametersForUpdater(nullptr, sendProfile);
}

QUrl UDUpdater::feedRequestURL(QString* failure) {
    const platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    QUrl feed;
    const QString override = defaults.stringForKey(FeedURLKey);
    // An override that fails the https test returns an empty QUrl at once; it never falls back to
    // the online defaults.
    if (!override.isEmpty()) {
        feed = QUrl(override, QUrl::StrictMode);
        if (!isSecureWebAddress(feed)) {
            if (failure) {
                *failure = QStringLiteral("The update feed address %1 is not an https address.").arg(override);
            }
            return {};
        }
    } else {
        QString key = UDAppcastFeedURLKey;
        // A seeding build always gets the nightly key, even with the beta preference on. Otherwise
        // a beta build or the beta user default selects the beta key, and everything else keeps
        // the release key.
        const DXFeedType channel = DXFeedParameterController::buildFeedType();
        if (channel == DXFeedTypeSeeding) {
            key = UDAppcastNightlyFeedURLKey;
        } else if (channel == DXFeedTypeBeta || defaults.boolForKey(DXSoftwareUpdateBetaVersionKey)) {
            key = UDAppcastBetaFeedURLKey;
        }
        feed = DXOnlineDefaults::sharedOnlineDefaults().URLForKey(key);
        if (!isSecureWebAddress(feed)) {
            if (failure) {
                *failure = QStringLiteral("No https update feed is known.");
            }
            return {};
        }
    }
    // Starting from the feed's own query means the parameters come after any already in the
    // address. Each map's "key" and "value" are read as strings, and addQueryItem appends
    // duplicates rather than replacing them.
    QUrlQuery query(feed);
    for (const QVariant& entry : feedParameters()) {
        const QVariantMap parameter = entry.toMap();
        query.addQueryItem(parameter.value(QStringLiteral("key")).toString(),
                           parameter.value(QStringLiteral("value")).toString());
    }
    feed.setQuery(query);
    return feed;
}

UDUpdater::Result UDUpdater::checkNow() {
    // Result starts as Failed, so each early return only has to fill in failure. An invalid URL
    // means feedRequestURL has already written the reason.
    Result result;
    const QUrl url = feedRequestURL(&result.failure);
    if (!url.isValid()) {
        return result;
    }
    platform::Error error;
    QNetworkRequest request(url);
    // This policy follows redirects but never from https down to http, so the https rule holds
    // past the first hop.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Blocks the calling thread for up to 30 seconds. On failure, the request's error supplies the
    // message.
    const auto response = DXSynchronousRequest::send("GET", request, {}, std::chrono::seconds(30), &error);
    if (!response) {
        result.failure = error.localizedDescription();
        return result;
    }
    // Only 200 counts; any other status, including other 2xx codes, fails with the number in the
    // message.
    if (response->statusCode != 200) {
        result.failure = QStringLiteral("The update server answered %1.").arg(response->statusCode);
        return result;
    }
    if (response->body.size() > MaximumFeedSize) {
        result.failure = QStringLiteral("The update feed is too large.");
        return result;
    }
    return resultFromFeed(response->body, InfoPlist::shortVersionString());
}

// Reads the XML in a single pass, building one candidate per item. Fields are taken only between
// an item's start and end, so the channel's own title is ignored. An item is acceptable when it
// has a version and an https download page. The first acceptable item is kept until a later one
// compares strictly greater, so with items 0.9, 99.1 and 99.0, newest ends as 99.1.
UDUpdater::Result UDUpdater::resultFromFeed(const QByteArray& feed, const QString& currentVersion) {
    Result newest;
    bool sawItem = false;
    QXmlStreamReader xml(feed);
    Result item;
    bool inItem = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == QStringLiteral("item")) {
                inItem = true;
                // Resetting at each item start stops fields of an earlier item from leaking into
                // one that omits them.
                item = Result();
            } else if (inItem && name == QStringLiteral("title")) {
                item.title = xml.readElementText().trimmed();
            } else if (inItem && name == QStringLiteral("version")) {
                item.version = xml.readElementText().trimmed();
            } else if (inItem && name == QStringLiteral("description")) {
                item.releaseNotes = xml.readElementText().trimmed();
            } else if (inItem && name == QStringLiteral("link")) {
                item.downloadPage = QUrl(xml.readElementText().trimmed(), QUrl::StrictMode);
            }
        } else if (xml.isEndElement() && xml.name() == QStringLiteral("item")) {
            inItem = false;
            // Only versions the user can be sent to safely count.
            if (!item.version.isEmpty() && isSecureWebAddress(item.downloadPage)
                && (!sawItem || DXVersionCompare::compareVersion(item.version, newest.version) > 0)) {
                newest = item;
                sawItem = true;
            }
        }
    }
    Result result;
    // A parse error fails the whole check even if acceptable items were already seen. For example,
    // a body cut off inside an item reports the reader's error.
    if (xml.hasError()) {
        result.failure = QStringLiteral("The update feed is not readable: %1").arg(xml.errorString());
        return result;
    }
    // No acceptable item, or a newest that is equal or older, reports UpToDate with the running
    // version. So a feed whose only links are http never offers anything.
    if (!sawItem || DXVersionCompare::compareVersion(newest.version, currentVersion) <= 0) {
        result.kind = Result::Kind::UpToDate;
        result.version = currentVersion;
        return result;
    }
    // Collected items keep the default Failed kind, so the kind is set only on the one returned,
    // which carries its own title, notes and page.
    newest.kind = Result::Kind::UpdateAvailable;
    return newest;
}

void UDUpdater::checkForUpdates(QObject*) {
    // The request may take a while: on the shared pool (which the application waits for at
    // exit), the answer handed back to the main thread.
    QPointer<UDUpdater> self(this);
    // The task captures only the QPointer, so an updater destroyed before the answer arrives is
    // not touched. present still runs because it is static.
    QThreadPool::globalInstance()->start([self] {
        const Result result = checkNow();
        platform::dispatchMain([self, result] {
            // present runs before the signal, so a presenter has seen the result by the time
            // checkFinished fires.
            present(result);
            if (self) {
                emit self->checkFinished();
            }
        });
    });
}

// Replaces the shared presenter; passing nullptr restores the message box.
void UDUpdater::setPresenterForTesting(Presenter replacement) { presenter() = std::move(replacement); }

void UDUpdater::present(const Result& result) {
    if (presenter()) {
        presenter()(result);
        return;
    }
    const QString product = InfoPlist::fullProductName();
    QMessageBox box;
    box.setWindowTitle(text("Software Update"));
    switch (result.kind) {
    case Result::Kind::UpToDate:
        box.setText(QStringLiteral("%1 %2 is the newest version.").arg(product, result.version));
        box.exec();
        break;
    case Result::Kind::Failed:
        // Only failures are logged, with the same reason the box shows.
        DXLog(QStringLiteral("%s - %@"), "-[UDUpdater checkForUpdates:]", result.failure);
        box.setIcon(QMessageBox::Warning);
        box.setText(text("Could not check for a new version."));
        box.setInformativeText(result.failure);
        box.exec();
        break;
    case Result::Kind::UpdateAvailable: {
        // Falls back to the version when the item had no title.
        box.setText(QStringLiteral("%1 is available.").arg(result.title.isEmpty() ? result.version : result.title));
        box.setInformativeText(result.releaseNotes);
        QPushButton* open = box.addButton(text("Open Download Page"), QMessageBox::AcceptRole);
        box.addButton(text("Later"), QMessageBox::RejectRole);
        box.exec();
        // Only the accept button opens the page; Later or closing the box does nothing.
        if (box.clickedButton() == open) {
            platform::Workspace::openUrl(result.downloadPage);
        }
        break;
    }
    }
}
