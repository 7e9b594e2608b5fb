#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <cstdint>
#include <memory>

namespace platform {

class DnsServiceRef;
class NetService;
using NetServicePtr = std::shared_ptr<NetService>;

// One DNS-SD service instance found on the local network. It resolves its host, port,
// IPv4 addresses and TXT record on request, and can watch its TXT record for changes.
// Results arrive as signals on the thread that made the object, always from a fresh turn
// of its event loop and as the last thing the service does, so handlers may stop or drop
// the service freely.
class NetService : public QObject {
    Q_OBJECT
public:
    // Error-dictionary keys and codes of a failed resolution.
    static inline const QString ErrorCodeKey = QStringLiteral("NSNetServicesErrorCode");
    static constexpr int ErrorTimeout = -72007;
    static constexpr int ErrorUnknown = -72000;

    // Services are shared by their browser and whoever keeps them.
    static NetServicePtr create(const QString& name, const QString& type, const QString& domain,
                                uint32_t interfaceIndex = 0);
    ~NetService() override;

    const QString& name() const { return m_name; }
    const QString& type() const { return m_type; }
    const QString& domain() const { return m_domain; }
    uint32_t interfaceIndex() const { return m_interfaceIndex; }

    // Known after a resolution: the target host name, the port (0 before), the IPv4
    // addresses found for the host, and the raw TXT record.
    const QString& hostName() const { return m_hostName; }
    quint16 port() const { return m_port; }
    const QList<QHostAddress>& addresses() const { return m_addresses; }
    const QByteArray& txtRecordData() const { return m_txtRecord; }

    // Resolves host, port, TXT record and addresses; gives up after timeoutMs.
    void resolve(int timeoutMs);
    // Ends a resolution under way.
    void stop();

    // Records a resolution made elsewhere: a service known by its address, or a test's.
    void setResolved(const QString& hostName, quint16 port, const QList<QHostAddress>& addresses,
                     const QByteArray& txtRecord);

    // Watches the TXT record; every record the network announces is reported.
    void startMonitoring();
    void stopMonitoring();
    bool isMonitoring() const { return m_monitor != nullptr; }

signals:
    void didResolveAddress();
    void didNotResolve(const QVariantMap& errorDict);
    void didUpdateTXTRecordData(const QByteArray& txtRecord);

private:
    NetService(QString name, QString type, QString domain, uint32_t interfaceIndex);

    void resolvedService(const QString& host, quint16 port, const QByteArray& txt, uint32_t ifIndex);
    void foundAddress(const QHostAddress& address, bool moreComing);
    void receivedTxt(const QByteArray& txt);
    void fail(int code);
    void dropResolveOperations();

    QString m_name;
    QString m_type;
    QString m_domain;
    uint32_t m_interfaceIndex = 0;
    QString m_hostName;
    quint16 m_port = 0;
    QList<QHostAddress> m_addresses;
    QByteArray m_txtRecord;

    std::unique_ptr<DnsServiceRef> m_resolver;
    std::unique_ptr<DnsServiceRef> m_addressQuery;
    std::unique_ptr<DnsServiceRef> m_monitor;
    QTimer m_resolveTimer;

    friend struct NetServiceCallbacks;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::NetServicePtr)
