#pragma once

#include "AsyncSocket.h"
#include "AsyncSocketDelegate.h"
#include "DispatchQueue.h"
#include "DispatchTimer.h"
#include "OCPDevice.h"
#include "OCPPacketReader.h"

#include <QDateTime>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

// The remote camera over TCP: owns the connection to one camera app, turns its byte stream
// into packets (OCPPacketReader), sends the client's packets, keeps the connection alive
// with a client status every second while authorised, reconnects once after a clean close,
// and tells its delegate (the device manager) when a connection starts and ends.
//
// A close counts as clean when this side disconnects, or when the camera ends the stream
// between two packets; a close in the middle of a packet is "closed by the remote side".
// A packet whose lengths pass the reader's limits ends the connection with the link's
// unknown error. Reading waits while a few packets are still being processed, so a slow
// decoder slows the camera down instead of filling memory.
class OCPSocketDevice : public OCPDevice, public platform::AsyncSocketDelegate {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kReadTimeout{10000};
    static constexpr std::chrono::milliseconds kConnectTimeout{10000};
    // Packets handed to processing before reading pauses.
    static constexpr int kMaxPacketsInFlight = 3;

    static std::shared_ptr<OCPSocketDevice> create(const QString& host, quint16 port,
                                                   const platform::NetServicePtr& netService);

    // Use create(); public only for make_shared.
    OCPSocketDevice(const QString& host, quint16 port, const platform::NetServicePtr& netService);
    ~OCPSocketDevice() override;

    void cleanup() override;
    void updatePropertiesWithDictionary(const QVariantMap& properties) override;
    void sendData(const QByteArray& data, std::chrono::milliseconds timeout, long tag) override;
    bool connectWithError(platform::Error* error = nullptr) override;
    void disconnect() override;
    bool isConnected() const override;
    platform::NetServicePtr netService() const override;
    QDateTime TXTRecordDate() const override;
    QString host() const override;
    quint16 port() const;
    unsigned reconnectAttemptCounter() const;

    // The link error for a socket error: none, 4 closed by the peer, 3 for time-outs, else 0.
    static platform::Error OcuportErrorForSocketError(const platform::Error& socketError);

    // Time-outs for tests (a silent camera need not take 10 s there).
    void setReadTimeout(std::chrono::milliseconds timeout) { m_readTimeout = timeout; }
    void setConnectTimeout(std::chrono::milliseconds timeout) { m_connectTimeout = timeout; }

    // AsyncSocketDelegate (delegate queue).
    void socketDidConnect(platform::AsyncSocket* socket, const QString& host, quint16 port) override;
    void socketDidReadData(platform::AsyncSocket* socket, const QByteArray& data, long tag) override;
    void socketDidWriteData(platform::AsyncSocket* socket, long tag) override;
    std::chrono::milliseconds socketShouldTimeoutRead(platform::AsyncSocket* socket, long tag,
                                                      std::chrono::milliseconds elapsed, qint64 bytesDone) override;
    void socketDidDisconnect(platform::AsyncSocket* socket, const platform::Error& error) override;

protected:
    void processingBacklogDidShrink() override;

private:
    void setupSendClientStatusTimer();
    void invalidateSendClientStatusTimer();
    void issueRead();
    std::shared_ptr<platform::AsyncSocket> currentSocket() const;

    // Queues first: they outlive everything that runs on them.
    platform::DispatchQueue m_delegateQueue;
    platform::DispatchQueue m_socketQueue;
    platform::DispatchQueue m_sendClientStatusQueue;

    mutable std::mutex m_socketMutex;
    std::shared_ptr<platform::AsyncSocket> m_socket;
    platform::NetServicePtr m_netService;
    QDateTime m_TXTRecordDate;
    QString m_host;
    quint16 m_port = 0;
    unsigned m_reconnectAttemptCounter = 0;

    std::unique_ptr<platform::DispatchTimer> m_sendClientStatusTimer;

    // Delegate queue only.
    OCPPacketReader m_reader;
    bool m_readPaused = false;
    std::optional<platform::Error> m_closeReason;

    std::chrono::milliseconds m_readTimeout = kReadTimeout;
    std::chrono::milliseconds m_connectTimeout = kConnectTimeout;
};
