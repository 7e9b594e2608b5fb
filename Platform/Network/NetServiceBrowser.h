#pragma once

#include "NetService.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

namespace platform {

class DnsServiceRef;

// Browses the local network for services of one type. Each instance found is handed out
// once as a NetService; its disappearance hands out the same object again. Signals come
// from the event loop of the thread that made the browser.
class NetServiceBrowser : public QObject {
    Q_OBJECT
public:
    explicit NetServiceBrowser(QObject* parent = nullptr);
    ~NetServiceBrowser() override;

    // Starts browsing; an empty domain means the default ("local."). A browse under way
    // is stopped first.
    void searchForServices(const QString& type, const QString& domain);
    void stop();
    bool isSearching() const { return m_browse != nullptr; }

signals:
    void serviceFound(const platform::NetServicePtr& service, bool moreComing);
    void serviceRemoved(const platform::NetServicePtr& service, bool moreComing);
    void didNotSearch(int errorCode);

private:
    void browseReply(bool added, uint32_t ifIndex, const QString& name, const QString& type, const QString& domain,
                     bool moreComing);

    std::unique_ptr<DnsServiceRef> m_browse;
    QHash<QString, NetServicePtr> m_services; // by interface, name, type and domain
    quint64 m_generation = 0;

    friend struct NetServiceBrowserCallbacks;
};

} // namespace platform
