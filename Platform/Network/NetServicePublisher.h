#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

namespace platform {

class DnsServiceRef;

// Announces one service of this host on the local network with a TXT record that can be
// changed while it is published.
class NetServicePublisher : public QObject {
    Q_OBJECT
public:
    explicit NetServicePublisher(QObject* parent = nullptr);
    ~NetServicePublisher() override;

    // Starts announcing; an empty domain means the default. didPublish tells the name under
    // which the service was registered.
    bool publish(const QString& name, const QString& type, const QString& domain, quint16 port,
                 const QByteArray& txtRecord);
    bool setTXTRecordData(const QByteArray& txtRecord);
    void stop();
    bool isPublished() const { return m_registration != nullptr; }

signals:
    void didPublish(const QString& registeredName);
    void didNotPublish(int errorCode);

private:
    std::unique_ptr<DnsServiceRef> m_registration;

    friend struct NetServicePublisherCallbacks;
};

} // namespace platform
