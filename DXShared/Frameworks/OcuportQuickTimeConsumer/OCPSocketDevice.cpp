/*
 * Runs one TCP connection to a camera. connectWithError creates an AsyncSocket whose callbacks
 * arrive on the delegate queue, and socketDidConnect starts reading. m_reader turns each read into
 * packets and names the next length and tag. Only one read is outstanding at a time, and reading
 * pauses while kMaxPacketsInFlight packets await processing, until processingBacklogDidShrink
 * resumes it. m_socketMutex guards the socket, the address fields, the timer and the reconnect
 * counter, while the reader, the pause flag and the close reason belong to the delegate queue.
 * socketDidDisconnect picks the error and tears the connection down, and leaves any reconnect to
 * the main thread.
 */
#include "OCPSocketDevice.h"

#include "Dispatch.h"
#include "OCPConstants.h"
#include "OCPImageDecoder.h"
#include "OCPLog.h"
#include "OCPMainThreadRelease.h"
#include "OCPUtils.h"
#include "OcuportError.h"
#include "TxtRecord.h"

namespace {

// Empty when there is no service or its TXT record lacks the identifier key.
QString identifierOf(const platform::NetServicePtr& service) {
    if (!service) {
        return {};
    }
    const auto txt = platform::TxtRecord::dictionaryFromData(service->txtRecordData());
    return QString::fromUtf8(txt.value(kOCPTXTRecordDeviceIdentifier));
}

// For example "com.draxo.Ocuport.socketQueue_" followed by the camera's identifier, with nothing
// after the underscore when there is none.
QString queueLabel(const char* kind, const platform::NetServicePtr& service) {
    return QStringLiteral("com.draxo.Ocuport.%1_%2").arg(QLatin1String(kind), identifierOf(service));
}

using Hold = OCPMainThreadRelease<OCPSocketDevice>;

} // namespace

std::shared_ptr<OCPSocketDevice> OCPSocketDevice::create(const QString& host, quint16 port,
                                                         const platform::NetServicePtr& netService) {
    // make_shared is needed so that weak_from_this works in callbacks. The dictionary then fills
    // host, port and the TXT-derived properties just as a later update would.
    auto device = std::make_shared<OCPSocketDevice>(host, port, netService);
    device->updatePropertiesWithDictionary(
        {{OCPDevicePropertyDictionaryHostKey, host},
         {OCPDevicePropertyDictionaryPortKey, port},
         {OCPDevicePropertyDictionaryNetServiceKey, QVariant::fromValue(netService)}});
    return device;
}

// A complete packet goes to processing, and the progress and end of an image transfer become
// notifications.
OCPSocketDevice::OCPSocketDevice(const QString& host, quint16 port, const platform::NetServicePtr& netService)
    : m_delegateQueue(queueLabel("delegateQueue", netService)), m_socketQueue(queueLabel("socketQueue", netService)),
      m_sendClientStatusQueue(queueLabel("timerQueue", netService)), m_netService(netService), m_host(host),
      m_port(port), m_reader(OCPPacketReader::Events{
                        [this](const QByteArray& packet) { appendProcessingOperationWithData(packet); },
                        [this](float progress) {
                            postNotification(OCPDeviceCaptureImageTransferProgressNotification,
                                             {{kOCPDeviceNotificationProgressKey, progress}});
                        },
                        [this] { postNotification(OCPDeviceCaptureImageTransferDidFinishNotification); },
                    }) {}

OCPSocketDevice::~OCPSocketDevice() {
    // The order matters. The timer stops and the socket loses its delegate first, so no new
    // callback starts; both queues are then drained, and only after that are the socket released
    // and monitoring stopped.
    invalidateSendClientStatusTimer();
    std::shared_ptr<platform::AsyncSocket> socket;
    {
        std::lock_guard lock(m_socketMutex);
        socket.swap(m_socket);
    }
    if (socket) {
        socket->setDelegate(nullptr);
    }
    // A callback already running finishes before the device goes.
    m_delegateQueue.waitUntilIdle();
    m_sendClientStatusQueue.waitUntilIdle();
    socket.reset();
    if (m_netService) {
        m_netService->stopMonitoring();
    }
}

// Unlike the destructor, this actively disconnects and does not wait for the queues; because the
// delegate is cleared first, the close reaches no delegate method.
void OCPSocketDevice::cleanup() {
    OCPDevice::cleanup();
    invalidateSendClientStatusTimer();
    std::shared_ptr<platform::AsyncSocket> socket;
    {
        std::lock_guard lock(m_socketMutex);
        socket.swap(m_socket);
    }
    if (socket) {
        socket->setDelegate(nullptr);
        socket->disconnect();
    }
}

void OCPSocketDevice::updatePropertiesWithDictionary(const QVariantMap& properties) {
    const QString newHost = properties.value(OCPDevicePropertyDictionaryHostKey).toString();
    // host() takes m_socketMutex itself, so the comparison happens before the lock below.
    // Observers hear willChange/didChange only when the host really differs.
    const bool hostChanged = host() != newHost;
    if (hostChanged) {
        willChange(QStringLiteral("host"));
    }
    {
        std::lock_guard lock(m_socketMutex);
        m_host = newHost;
        m_port = quint16(properties.value(OCPDevicePropertyDictionaryPortKey).toUInt());
        m_netService = properties.value(OCPDevicePropertyDictionaryNetServiceKey).value<platform::NetServicePtr>();
    }
    if (hostChanged) {
        didChange(QStringLiteral("host"));
    }
    const platform::NetServicePtr service = netService();
    const auto txt = platform::TxtRecord::dictionaryFromData(service ? service->txtRecordData() : QByteArray());
    // A missing key gives an empty string, and an empty or malformed date becomes an invalid
    // QDateTime.
    auto text = [&](const QString& key) { return txt.contains(key) ? QString::fromUtf8(txt.value(key)) : QString(); };
    setDeviceProperties(text(kOCPTXTRecordDeviceIdentifier), text(kOCPTXTRecordDeviceName),
                        text(kOCPTXTRecordBundleVersion), text(kOCPTXTRecordBundleShortVersion));
    {
        std::lock_guard lock(m_socketMutex);
        m_TXTRecordDate = OCPUtils::dateFromString(text(kOCPTXTRecordDate));
    }
    // The device counts as remotely used only when the record's value equals cOCPYesString
    // exactly.
    setRemotelyUsed(text(kOCPTXTRecordDeviceRemotelyUsedState) == cOCPYesString);
}

std::shared_ptr<platform::AsyncSocket> OCPSocketDevice::currentSocket() const {
    std::lock_guard lock(m_socketMutex);
    return m_socket;
}

void OCPSocketDevice::sendData(const QByteArray& data, std::chrono::milliseconds timeout, long tag) {
    // Empty data is never written, and with no socket the data is dropped without an error.
    if (data.isEmpty()) {
        return;
    }
    if (auto socket = currentSocket()) {
        socket->writeData(data, timeout, tag);
    }
}

bool OCPSocketDevice::connectWithError(platform::Error* error) {
    resetConnectionState();
    std::shared_ptr<platform::AsyncSocket> socket;
    QString host;
    quint16 port = 0;
    {
        std::lock_guard lock(m_socketMutex);
        // The socket object exists from here until socketDidDisconnect or cleanup removes it, so
        // isConnected is true while connecting too.
        if (m_socket) {
            qCInfo(lcOcuport, "%s - Socket exists.. must be connected or is connecting at the moment", Q_FUNC_INFO);
            return true;
        }
        m_socket = std::make_shared<platform::AsyncSocket>(this, m_delegateQueue, m_socketQueue);
        socket = m_socket;
        host = m_host;
        port = m_port;
    }
    platform::Error socketError;
    if (!socket->connectToHost(host, port, m_connectTimeout, &socketError)) {
        qCWarning(lcOcuport, "%s - Error while connecting: %s", Q_FUNC_INFO,
                  qPrintable(socketError.localizedDescription()));
        // A socket that never connected is dropped at once, so that the next attempt can
        // start afresh.
        {
            std::lock_guard lock(m_socketMutex);
            m_socket.reset();
        }
        socket->setDelegate(nullptr);
        return platform::setError(error, OcuportError::ocuportErrorWithCode(OcuportErrorUnableToConnect));
    }
    setupSendClientStatusTimer();
    return true;
}

void OCPSocketDevice::disconnect() {
    // This only asks the socket to close. m_socket stays set until socketDidDisconnect clears it,
    // so isConnected stays true until then.
    invalidateSendClientStatusTimer();
    if (auto socket = currentSocket()) {
        socket->disconnect();
    }
}

bool OCPSocketDevice::isConnected() const { return currentSocket() != nullptr; }

platform::NetServicePtr OCPSocketDevice::netService() const {
    std::lock_guard lock(m_socketMutex);
    return m_netService;
}

QDateTime OCPSocketDevice::TXTRecordDate() const {
    std::lock_guard lock(m_socketMutex);
    return m_TXTRecordDate;
}

QString OCPSocketDevice::host() const {
    std::lock_guard lock(m_socketMutex);
    return m_host;
}

quint16 OCPSocketDevice::port() const {
    std::lock_guard lock(m_socketMutex);
    return m_port;
}

unsigned OCPSocketDevice::reconnectAttemptCounter() const {
    std::lock_guard lock(m_socketMutex);
    return m_reconnectAttemptCounter;
}

platform::Error OCPSocketDevice::OcuportErrorForSocketError(const platform::Error& socketError) {
    if (socketError.isNull()) {
        return {};
    }
    // Of the socket's own errors, only a close and the three time-outs have a link meaning; any
    // other one falls through to the unknown error below, with a warning. Errors already in the
    // link's domain pass unchanged.
    if (socketError.domain() == platform::AsyncSocket::ErrorDomain) {
        switch (socketError.code()) {
        case platform::AsyncSocket::ClosedError:
            return OcuportError::ocuportErrorWithCode(OcuportErrorClosedByRemoteSide);
        case platform::AsyncSocket::ConnectTimeoutError:
        case platform::AsyncSocket::ReadTimeoutError:
        case platform::AsyncSocket::WriteTimeoutError:
            return OcuportError::ocuportErrorWithCode(OcuportErrorConnectionTimedOut);
        default:
            break;
        }
    }
    if (socketError.domain() != OcuportErrorDomain) {
        qCWarning(lcOcuport, "Unknown error on disconnect: %s", qPrintable(socketError.localizedDescription()));
        return OcuportError::ocuportErrorWithCode(OcuportErrorUnknownError);
    }
    return socketError;
}

void OCPSocketDevice::setupSendClientStatusTimer() {
    invalidateSendClientStatusTimer();
    // The timer holds only a weak pointer, so it never keeps the device alive. On each tick, every
    // 1000 ms, a client status is sent only while the device still exists and is authorised.
    std::weak_ptr<OCPDevice> weak = weak_from_this();
    auto timer = std::make_unique<platform::DispatchTimer>(
        m_sendClientStatusQueue, std::chrono::milliseconds(1000), std::chrono::milliseconds(0), [weak] {
            const Hold self(std::static_pointer_cast<OCPSocketDevice>(weak.lock()));
            if (self && self->isAuthorized()) {
                self->sendClientStatus();
            }
        });
    timer->start();
    std::lock_guard lock(m_socketMutex);
    m_sendClientStatusTimer = std::move(timer);
}

void OCPSocketDevice::invalidateSendClientStatusTimer() {
    std::unique_ptr<platform::DispatchTimer> timer;
    {
        std::lock_guard lock(m_socketMutex);
        // The timer is taken out under the lock and stopped after it, so stop() never runs while
        // m_socketMutex is held.
        timer.swap(m_sendClientStatusTimer);
    }
    if (timer) {
        timer->stop();
    }
}

// --- Reading --------------------------------------------------------------------------------

void OCPSocketDevice::issueRead() {
    // The reader decides how many bytes come next and with which tag; without a socket, no read is
    // issued.
    const OCPPacketReader::Read next = m_reader.nextRead();
    if (auto socket = currentSocket()) {
        socket->readData(next.length, m_readTimeout, next.tag);
    }
}

void OCPSocketDevice::socketDidConnect(platform::AsyncSocket*, const QString&, quint16) {
    // The strong reference keeps the device alive for this callback, and nothing here runs once
    // cleanup has begun.
    const Hold self(std::static_pointer_cast<OCPSocketDevice>(weak_from_this().lock()));
    if (!self || isCleaningUp()) {
        return;
    }
    setAuthorizationType(0);
    markConnectionBoundary();
    if (OCPDeviceDelegate* d = delegate()) {
        d->deviceConnectionEstablished(self.get());
    }
    sendClientStatus();
    m_reader.reset();
    m_readPaused = false;
    // The previous connection's close reason is cleared so it cannot decide how this connection's
    // close is reported.
    m_closeReason.reset();
    issueRead();
}

void OCPSocketDevice::socketDidReadData(platform::AsyncSocket*, const QByteArray& data, long tag) {
    const Hold self(std::static_pointer_cast<OCPSocketDevice>(weak_from_this().lock()));
    if (!self || isCleaningUp()) {
        return;
    }
    // There are three outcomes. An oversized packet records the unknown error for
    // socketDidDisconnect and closes the connection with no further read; a full backlog pauses
    // reading; otherwise the next read is issued.
    if (m_reader.didRead(data, int(tag)) == OCPPacketReader::Result::LimitExceeded) {
        const OCPPacketHeader& h = m_reader.lastReceivedHeader();
        qCWarning(lcOcuport) << "packet too large (body" << h.plistLength << "bytes, payload" << h.payloadLength
                             << "bytes): closing the connection";
        m_closeReason = OcuportError::ocuportErrorWithCode(OcuportErrorUnknownError);
        if (auto socket = currentSocket()) {
            socket->disconnect();
        }
    } else if (packetsInFlight() >= kMaxPacketsInFlight) {
        m_readPaused = true; // resumed by processingBacklogDidShrink
    } else {
        issueRead();
    }
}

void OCPSocketDevice::processingBacklogDidShrink() {
    // This is a cheap early return on the calling thread. The real check is repeated on the
    // delegate queue, because m_readPaused belongs to that queue and the backlog may have grown
    // again. For example, reading pauses at 3 packets in flight, and one read is issued once the
    // count drops to 2.
    if (packetsInFlight() >= kMaxPacketsInFlight) {
        return;
    }
    std::weak_ptr<OCPDevice> weak = weak_from_this();
    m_delegateQueue.async([weak] {
        const Hold self(std::static_pointer_cast<OCPSocketDevice>(weak.lock()));
        if (self && self->m_readPaused && !self->isCleaningUp() && self->packetsInFlight() < kMaxPacketsInFlight) {
            self->m_readPaused = false;
            self->issueRead();
        }
    });
}

void OCPSocketDevice::socketDidWriteData(platform::AsyncSocket*, long tag) {
    if (tag == kInterfaceStatusTag) {
        setHasSentInterfaceStatus(true);
    }
}

std::chrono::milliseconds OCPSocketDevice::socketShouldTimeoutRead(platform::AsyncSocket*, long tag,
                                                                   std::chrono::milliseconds, qint64) {
    // A header must come in time; a body or payload may take as long as the connection lives.
    return tag == OCPPacketReader::TagHeader ? std::chrono::milliseconds(0) : m_readTimeout;
}

void OCPSocketDevice::socketDidDisconnect(platform::AsyncSocket*, const platform::Error& error) {
    const Hold self(std::static_pointer_cast<OCPSocketDevice>(weak_from_this().lock()));
    if (!self || isCleaningUp()) {
        return;
    }
    qCDebug(lcOcuport) << "socket closed:" << error.code() << error.localizedDescription()
                       << error.userInfo().value(platform::AsyncSocket::PendingBytesKey) << "at boundary"
                       << m_reader.isAtPacketBoundary() << "next read" << m_reader.nextRead().length
                       << m_reader.nextRead().tag;
    platform::Error linkError;
    // The error is chosen in this order: a close reason recorded by this side wins. A ClosedError
    // with no pending bytes at a packet boundary counts as clean and leaves linkError null.
    // Anything else is mapped.
    if (m_closeReason) {
        linkError = *m_closeReason;
    } else if (error.domain() == platform::AsyncSocket::ErrorDomain
               && error.code() == platform::AsyncSocket::ClosedError
               && error.userInfo().value(platform::AsyncSocket::PendingBytesKey).toLongLong() == 0
               && m_reader.isAtPacketBoundary()) {
        // The camera ended the stream between two packets: a clean close.
    } else {
        linkError = OcuportErrorForSocketError(error);
    }
    m_closeReason.reset();

    bool reconnect = false;
    // A reconnect is considered only after a clean close, when the video target asks and the
    // counter is 0. For example: counter 0, clean close, target agrees, so the delegate hears
    // nothing and the main thread raises the counter to 1 and connects. If that connection also
    // closes cleanly, the counter of 1 blocks the reconnect, the delegate is told, and the counter
    // returns to 0.
    if (linkError.isNull()) {
        withVideoTarget(
            [&](OCPDeviceVideoTargetProtocol* target) { reconnect = target->deviceShouldReconnectOnDisconnect(this); });
        reconnect = reconnect && reconnectAttemptCounter() == 0;
    }
    if (!reconnect) {
        if (OCPDeviceDelegate* d = delegate()) {
            d->deviceConnectionDidClose(self.get(), linkError);
        }
    }

    // Teardown happens on the delegate queue whatever the decision, so any reconnect starts with
    // an empty reader and no socket.
    invalidateSendClientStatusTimer();
    resetConnectionState();
    markConnectionBoundary();
    std::shared_ptr<platform::AsyncSocket> socket;
    {
        std::lock_guard lock(m_socketMutex);
        socket.swap(m_socket);
    }
    if (socket) {
        socket->setDelegate(nullptr);
    }
    m_reader.reset();
    m_readPaused = false;

    // Capturing socket keeps the old socket object alive until this main-thread task finishes.
    platform::dispatchMain([self = self.get(), socket, reconnect] {
        if (self->isCleaningUp()) {
            return;
        }
        if (auto decoder = self->imageDecoder()) {
            decoder->resetDecoder();
        }
        if (reconnect) {
            {
                std::lock_guard lock(self->m_socketMutex);
                self->m_reconnectAttemptCounter += 1;
            }
            // No error out-parameter is passed, so a failed reconnect is only logged by
            // connectWithError.
            self->connectWithError(nullptr);
        } else {
            std::lock_guard lock(self->m_socketMutex);
            self->m_reconnectAttemptCounter = 0;
        }
    });
}
