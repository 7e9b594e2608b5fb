/*
 * Gates every address the assistant opens. isOpenable admits https addresses with a host, mailto
 * addresses and local files, compared by scheme in lower case. open logs and refuses anything
 * else, then hands the address to the test handler when one is set, or to the desktop.
 */
#include "DXAssistantURLOpener.h"

#include "DXLog.h"
#include "Workspace.h"

#include <mutex>

namespace {

std::mutex gLock;
std::function<bool(const QUrl&)> gHandler;

} // namespace

namespace DXAssistantURLOpener {

bool isOpenable(const QUrl& url) {
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    return scheme == QLatin1String("mailto") || url.isLocalFile();
}

bool open(const QUrl& url) {
    if (!isOpenable(url)) {
        DXLog(QStringLiteral("Refused to open %@: only https, mailto and local files are opened."),
              url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
        return false;
    }
    // The handler is copied under the lock and called after it is released, so a handler may call
    // setHandlerForTesting itself without blocking on the non-recursive mutex.
    std::function<bool(const QUrl&)> handler;
    {
        std::lock_guard guard(gLock);
        handler = gHandler;
    }
    if (handler)
        return handler(url);
    return url.isLocalFile() ? platform::Workspace::openFile(url.toLocalFile()) : platform::Workspace::openUrl(url);
}

void setHandlerForTesting(std::function<bool(const QUrl&)> handler) {
    std::lock_guard guard(gLock);
    gHandler = std::move(handler);
}

} // namespace DXAssistantURLOpener
