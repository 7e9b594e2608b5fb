/*
 * Runs a camera server that speaks the OCP packet protocol over TCP, with all socket work on its
 * own dispatch queue. Each accepted connection becomes a Session with its own encoder and decoder
 * and a copy of the options taken when it was accepted. The first client status gets a server
 * status back; an authorised client then gets an interface status and a stream of preview
 * pictures, sent one at a time by pump() only while nothing earlier is still unwritten and the
 * socket backlog is small. Capture requests are answered with a began, capture and finished
 * triple, and the options can make a session misbehave once. The public methods hop onto the
 * queue, while options, statistics and the port are shared with callers under the mutex.
 */
#include "FakeCamera.h"

#include "DispatchQueue.h"
#include "OCPConstants.h"
#include "OCPMessagingUtils.h"
#include "OCPPacketDecoder.h"
#include "OCPPacketEncoder.h"
#include "OCPPacketHeader.h"
#include "OCPUtils.h"

#include <QHash>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/socket.h>

#include <atomic>
#include <mutex>

namespace {
// Bytes waiting in a socket before the camera holds back further previews.
constexpr qint64 kBacklogLimit = 1 << 20;
// Upper bound for a capture size taken from the request: 4000×3000 asked becomes 1920×1080.
const QSize kLargestCapture(1920, 1080);
} // namespace

// Shared so that queued closures can hold weak references; once FakeCamera drops its reference,
// their lock() fails and they do nothing.
struct FakeCamera::Impl : std::enable_shared_from_this<FakeCamera::Impl> {
    struct Session;

    // The camera's thread; owned by FakeCamera, which outlives every use of it.
    platform::DispatchQueue* queue = nullptr;
    // Guards options, stats and port, which the public getters read from other threads.
    mutable std::mutex mutex;
    FakeCameraOptions options;
    Statistics stats;
    quint16 port = 0;

    // Camera thread only.
    std::unique_ptr<QTcpServer> server;
    // Closures capture a session id rather than a pointer, so a session ended in the meantime is
    // simply not found here.
    QHash<int, std::shared_ptr<Session>> sessions;
    int nextSession = 1;
    // Keyed by previewType * 1000003 + count (type 2 with 30 pictures gives 2000036).
    QHash<int, std::shared_ptr<const FakePictureStream>> streams; // made on first use, by type

    struct Session : OCPPacketEncoderDelegate, OCPPacketDecoderDelegate {
        std::weak_ptr<Impl> camera;
        int id = 0;
        FakeCameraOptions options;
        std::unique_ptr<QTcpSocket> socket;
        QByteArray inbox;
        std::unique_ptr<OCPPacketEncoder> encoder;
        OCPPacketDecoder decoder{this};
        bool greeted = false;
        bool authorised = false;
        bool misbehaved = false;
        bool silent = false;
        int previewsSent = 0;
        int preferredCaptureType = OCPImageDataTypePNG;
        // Packets handed to the encoder whose bytes or drop notice have not yet come back through
        // write(); pump() sends nothing while this is above zero.
        std::atomic<int> unwritten{0}; // encoded packets on their way to the socket

        // Encoder callbacks come on its queue: the bytes go to the camera thread.
        void encoderDidOutputData(OCPPacketEncoder*, const QByteArray& data, bool, const QStringList&) override {
            // Empty data is the drop notice in write(), so only non-empty output reaches the
            // socket.
            if (auto cam = camera.lock()) {
                const int sid = id;
                cam->queue->async([weak = camera, sid, data] {
                    if (auto c = weak.lock()) {
                        c->write(sid, data);
                    }
                });
            }
        }
        bool encoderShouldStartEncodingBody(OCPPacketEncoder*, const QVariantMap&, const QByteArray&, std::uint8_t,
                                            const QStringList&) override {
            // The camera never asks the encoder to skip a body.
            return true;
        }
        void encoderSkippedEncodingBody(OCPPacketEncoder*, const QVariantMap&, const QByteArray&, std::uint8_t,
                                        const QStringList&) override {
            dropped();
        }
        void encoderFailedEncodingBody(OCPPacketEncoder*, const QVariantMap&, const QByteArray&, std::uint8_t,
                                       const QStringList&, const platform::Error&) override {
            dropped();
        }
        // A packet that will never be written no longer holds the stream back.
        void dropped() {
            // Posts an empty write so that write() still decrements unwritten and pumps the next
            // preview.
            if (auto cam = camera.lock()) {
                const int sid = id;
                cam->queue->async([weak = camera, sid] {
                    if (auto c = weak.lock()) {
                        c->write(sid, QByteArray());
                    }
                });
            }
        }

        void packetDecoderCaptureRequestForSize(OCPPacketDecoder*, const QSizeF& size, const QString& refId,
                                                const QString&) override {
            if (auto cam = camera.lock()) {
                cam->captureRequested(*this, size, refId);
            }
        }
        void packetDecoderDocumentSize(OCPPacketDecoder*, const QSizeF&, const QString&) override {}
        void packetDecoderPreferredCaptureImageDataType(OCPPacketDecoder*, int type, const QString&) override {
            // Used by sendCapture() whenever the options leave captureType at zero.
            preferredCaptureType = type;
        }
        void packetDecoderInterfaceStatus(OCPPacketDecoder*, const QVariantMap& status, const QString&) override {
            if (auto cam = camera.lock()) {
                std::lock_guard lock(cam->mutex);
                ++cam->stats.interfaceStatuses;
                cam->stats.lastInterfaceStatus = status;
            }
        }
    };

    // Runs on the camera thread for each encoded or dropped packet. It decrements first, writes
    // only to a connected socket, then pumps, so the next preview follows as soon as the previous
    // one has been handed over.
    void write(int sid, const QByteArray& data) {
        const auto s = sessions.value(sid);
        if (!s) {
            return;
        }
        --s->unwritten;
        if (!data.isEmpty() && s->socket && s->socket->state() == QAbstractSocket::ConnectedState) {
            s->socket->write(data);
        }
        pump(*s);
    }

    // Every packet counts as unwritten from here until it is written (or dropped), so that
    // raw bytes and later pictures never overtake it.
    void send(Session& s, const QVariantMap& body, const QByteArray& payload, std::uint8_t type) {
        // Incremented before encodeBody so that the decrement posted by the encoder's callback can
        // never come first.
        ++s.unwritten;
        s.encoder->encodeBody(body, payload, type, {QString::number(s.id)});
    }

    // Bypasses the encoder and the unwritten count, so these bytes go out at once.
    void sendRaw(Session& s, const QByteArray& bytes) { s.socket->write(bytes); }

    // Ends the camera's side of the stream after everything written has left: a plain close
    // with unread client bytes would reset the connection and lose what is still in flight.
    void closeGracefully(Session& s) {
        // Setting silent first stops pump() and the capture and status broadcasts for this
        // session. Each wait lasts up to two seconds, and the loop ends when a wait fails. SHUT_WR
        // then half-closes, so the client sees the end of the stream while the socket can still
        // read.
        s.silent = true;
        while (s.socket->bytesToWrite() > 0 && s.socket->waitForBytesWritten(2000)) {
        }
        ::shutdown(int(s.socket->socketDescriptor()), SHUT_WR);
    }

    std::shared_ptr<const FakePictureStream> streamFor(const FakeCameraOptions& o) {
        if (o.stream) {
            return o.stream;
        }
        // A positive previewCount is capped at 256; zero or negative gives 30, so 1000 asked
        // yields 256 pictures.
        const int count = o.previewCount > 0 ? std::min(o.previewCount, 256) : 30;
        auto& cached = streams[o.previewType * 1000003 + count];
        // Rebuilt when the preview size has changed since the cached stream was made.
        if (!cached || cached->size() != o.previewSize) {
            cached = std::make_shared<FakePictureStream>(o.previewType, o.previewSize, count);
        }
        return cached;
    }

    QVariantMap imageInfo(int type, const QVariantMap& layout, bool capture) {
        QVariantMap info{{kOCPImageInfoImageDataType, type},
                         {kOCPImageInfoIsCaptureImage, capture},
                         {kOCPImageInfoDeviceOrientation, 1},
                         {kOCPImageInfoSessionPreset, QStringLiteral("AVCaptureSessionPresetHigh")}};
        if (capture) {
            info.insert(kOCPImageInfoStillImageCapture, true);
        }
        if (!layout.isEmpty()) {
            info.insert(kOCPImageInfoImageDataInfo, layout);
        }
        return info;
    }

    void sendPreview(Session& s, int index) {
        const auto stream = streamFor(s.options);
        // An invalid stream sends nothing and leaves unwritten untouched.
        if (!stream->isValid()) {
            return;
        }
        const auto& picture = stream->picture(index);
        send(s,
             {{kOCPBodyContentType, OCPContentTypePreviewImage},
              {kOCPBodyInfoDictionary, imageInfo(stream->type(), picture.imageDataInfo, false)}},
             picture.payload, OCPPacketTypeDroppable);
    }

    void sendCapture(Session& s, const QString& refId, const QSize& size, int number) {
        // A nonzero captureType in the options wins over the client's preference, which starts as
        // PNG.
        const int type = s.options.captureType ? s.options.captureType : s.preferredCaptureType;
        const auto picture = FakePictureStream::single(type, size, number);
        QVariantMap body{{kOCPBodyContentType, OCPContentTypeCaptureImage},
                         {kOCPBodyInfoDictionary, imageInfo(type, picture.imageDataInfo, true)}};
        if (!refId.isEmpty()) {
            body.insert(kOCPBodyReferenceIdentifier, refId);
        }
        send(s, body, picture.payload, OCPPacketTypeForced);
    }

    void captureRequested(Session& s, const QSizeF& requested, const QString& refId) {
        {
            std::lock_guard lock(mutex);
            ++stats.capturesRequested;
            stats.lastCaptureSize = requested;
            stats.lastCaptureReference = refId;
        }
        // A non-negative error code answers with an error response instead; unwritten is raised by
        // hand because this bypasses send().
        if (s.options.captureErrorCode >= 0) {
            ++s.unwritten;
            OCPMessagingUtils::encodeErrorResponseUsingEncoder(s.encoder.get(), s.options.captureErrorCode, refId,
                                                               {QString::number(s.id)});
            return;
        }
        if (!s.options.answerCaptures || s.silent) {
            return;
        }
        // With no fixed captureSize, the requested size is rounded, bounded, then taken down to
        // even sides of at least 2: 1001.7×3 gives 1002×3, then 1002×2, and 0×0 gives 2×2.
        QSize size = s.options.captureSize;
        if (size.isEmpty()) {
            size = requested.toSize().boundedTo(kLargestCapture);
            size = QSize(std::max(2, size.width() & ~1), std::max(2, size.height() & ~1));
        }
        // Began, capture and finished are all forced and encoded in this order.
        send(s,
             {{kOCPBodyContentType, OCPContentTypeCaptureStatus},
              {kOCPBodyInfoDictionary, QVariantMap{{kOCPCaptureStatusType, OCPCaptureStatusBegan}}}},
             {}, OCPPacketTypeForced);
        sendCapture(s, refId, size, 200);
        send(s,
             {{kOCPBodyContentType, OCPContentTypeCaptureStatus},
              {kOCPBodyInfoDictionary, QVariantMap{{kOCPCaptureStatusType, OCPCaptureStatusFinished}}}},
             {}, OCPPacketTypeForced);
        std::lock_guard lock(mutex);
        ++stats.capturesAnswered;
    }

    void greet(Session& s) {
        // Set first, so later client statuses on this session never greet again.
        s.greeted = true;
        if (s.options.picturesBeforeAuthorization) {
            sendPreview(s, 7);
            sendCapture(s, QString(), s.options.previewSize, 66);
        }
        send(s,
             {{kOCPBodyContentType, OCPContentTypeServerStatus},
              {kOCPBodyInfoDictionary, QVariantMap{{kOCPClientAuthorizationStatusType, s.options.authorization}}}},
             {}, OCPPacketTypeForced);
        // An unauthorised client gets only the server status; authorised stays false, so pump()
        // never streams to it.
        if (s.options.authorization != OCPClientAuthorizationStatusAuthorized) {
            return;
        }
        s.authorised = true;
        sendInterfaceStatus(s, {});
    }

    void sendInterfaceStatus(Session& s, const QVariantMap& changes) {
        QVariantMap status{{kOCPInterfaceStatusFocusSupported, true},
                           {kOCPInterfaceStatusExposureSupported, true},
                           {kOCPInterfaceStatusWhiteBalanceSupported, false},
                           {kOCPInterfaceStatusFocusMode, 2},
                           {kOCPInterfaceStatusExposureMode, 2},
                           {kOCPInterfaceStatusWhiteBalanceMode, 0},
                           {kOCPInterfaceStatusBatteryLevel, 0.75},
                           {kOCPInterfaceStatusBatteryState, 1},
                           {kOCPInterfaceStatusDeviceOrientation, 1},
                           {kOCPInterfaceStatusInterfaceOrientation, 1}};
        // Changes replace the default with the same key and add any new keys.
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            status.insert(it.key(), it.value());
        }
        send(s, {{kOCPBodyContentType, OCPContentTypeInterfaceStatus}, {kOCPBodyInfoDictionary, status}}, {},
             OCPPacketTypeForced);
    }

    // Runs at most once per session, because misbehaved is set here and pump() checks it. The
    // truncated case announces 1000 plist bytes but sends 100 and then closes; the huge-length
    // case sends a bare header claiming a payload near 4 GiB and falls silent; the garbage case
    // sends 40 random bytes as the plist; the newer-version case sends 5000 bytes matching its
    // 3000 plus 2000 lengths.
    void misbehave(Session& s) {
        s.misbehaved = true;
        using M = FakeCameraOptions::Misbehaviour;
        OCPPacketHeader h;
        h.version = 1;
        h.packetType = 1;
        switch (s.options.misbehaviour) {
        case M::TruncatedPacket:
            h.plistLength = 1000;
            sendRaw(s, h.bytes() + QByteArray(100, 'x'));
            closeGracefully(s);
            break;
        case M::HugeLength:
            h.packetType = 2;
            h.plistLength = 100;
            h.payloadLength = 0xFFFFFFF0u;
            sendRaw(s, h.bytes());
            s.silent = true;
            break;
        case M::Silence:
            s.silent = true;
            break;
        case M::CloseCleanly:
            closeGracefully(s);
            break;
        case M::GarbageBody: {
            QByteArray garbage(40, '\0');
            for (char& c : garbage) {
                c = char(QRandomGenerator::global()->bounded(256));
            }
            h.plistLength = quint32(garbage.size());
            sendRaw(s, h.bytes() + garbage);
            break;
        }
        case M::NewerVersion:
            h.version = 2;
            h.plistLength = 3000;
            h.payloadLength = 2000;
            sendRaw(s, h.bytes() + QByteArray(5000, 'v'));
            break;
        case M::None:
            break;
        }
    }

    // Sends at most one preview per call and is called after each read, each bytesWritten signal
    // and each write().
    void pump(Session& s) {
        if (!s.socket || s.socket->state() != QAbstractSocket::ConnectedState || !s.authorised || s.silent) {
            return;
        }
        // A negative previewCount means endless; previewType 0 means no previews.
        const bool endless = s.options.previewCount < 0;
        const bool wantsMore = s.options.previewType != 0 && (endless || s.previewsSent < s.options.previewCount);
        const bool misbehaveNow = s.options.misbehaviour != FakeCameraOptions::Misbehaviour::None && !s.misbehaved
                                  && s.previewsSent >= s.options.misbehaveAfterPreviews;
        // The camera holds back while the client is behind, as a busy encoder skips.
        if (s.unwritten > 0 || s.socket->bytesToWrite() > kBacklogLimit) {
            return;
        }
        if (misbehaveNow) {
            misbehave(s);
            return;
        }
        if (!wantsMore) {
            return;
        }
        sendPreview(s, s.previewsSent);
        ++s.previewsSent;
        // Taken after the preview is sent; the lock is held until the end of the function.
        std::lock_guard lock(mutex);
        ++stats.previewsSent;
    }

    // Bytes are kept in inbox across reads until a whole packet has arrived; several complete
    // packets in one read are handled in turn.
    void readPackets(Session& s) {
        s.inbox += s.socket->readAll();
        while (s.inbox.size() >= OCPPacketHeader::kSize) {
            const OCPPacketHeader h = OCPPacketHeader::fromBytes(s.inbox);
            const qint64 total = OCPPacketHeader::kSize + qint64(h.contentLength());
            // A header announcing more than 8 MiB in total, such as 9 MiB, aborts the connection.
            if (total > (8 << 20)) {
                s.socket->abort();
                return;
            }
            if (s.inbox.size() < total) {
                break;
            }
            const QByteArray packet = s.inbox.left(total);
            s.inbox.remove(0, total);
            const QVariantMap body = OCPUtils::descriptionFromReceivedData(packet);
            if (body.value(kOCPBodyContentType).toInt() == OCPContentTypeClientStatus) {
                std::lock_guard lock(mutex);
                ++stats.clientStatuses;
                stats.lastClientInfo = body.value(kOCPBodyInfoDictionary).toMap();
            }
            s.decoder.decodePacketData(packet, QString::number(s.id));
            // The greeting follows the first client status, after the decoder has seen that
            // packet.
            if (!s.greeted && body.value(kOCPBodyContentType).toInt() == OCPContentTypeClientStatus) {
                greet(s);
            }
        }
    }

    // Each session gets a snapshot of the options taken under the mutex, so setOptions() changes
    // only later connections.
    void accept() {
        while (QTcpSocket* raw = server->nextPendingConnection()) {
            auto s = std::make_shared<Session>();
            s->camera = weak_from_this();
            s->id = nextSession++;
            {
                std::lock_guard lock(mutex);
                s->options = options;
                ++stats.connections;
                ++stats.openConnections;
            }
            s->socket.reset(raw);
            // The unique_ptr now owns the socket instead of the server.
            s->socket->setParent(nullptr);
            s->encoder = std::make_unique<OCPPacketEncoder>(s.get());
            sessions.insert(s->id, s);
            const int sid = s->id;
            auto weak = weak_from_this();
            // The socket is the connection context, so these handlers go away with the socket.
            QObject::connect(raw, &QTcpSocket::readyRead, raw, [weak, sid] {
                if (auto cam = weak.lock()) {
                    if (auto session = cam->sessions.value(sid)) {
                        cam->readPackets(*session);
                        cam->pump(*session);
                    }
                }
            });
            QObject::connect(raw, &QTcpSocket::bytesWritten, raw, [weak, sid](qint64) {
                if (auto cam = weak.lock()) {
                    if (auto session = cam->sessions.value(sid)) {
                        cam->pump(*session);
                    }
                }
            });
            QObject::connect(raw, &QTcpSocket::disconnected, raw, [weak, sid] {
                if (auto cam = weak.lock()) {
                    // The teardown is deferred to a later turn of the queue, so the session and
                    // its socket are not torn down while the socket is still emitting.
                    cam->queue->async([weak, sid] {
                        if (auto c = weak.lock()) {
                            c->endSession(sid);
                        }
                    });
                }
            });
        }
    }

    void endSession(int sid) {
        // take() removes the session, so closures that run later find nothing.
        const auto s = sessions.take(sid);
        if (!s) {
            return;
        }
        {
            std::lock_guard lock(mutex);
            --stats.openConnections;
        }
        s->encoder.reset(); // waits for a packet being encoded
        if (s->socket) {
            // Signals are disconnected before abort(), so tearing down does not fire disconnected
            // again.
            s->socket->disconnect();
            s->socket->abort();
        }
    }
};

// The queue exists before Impl gets its raw pointer to it.
FakeCamera::FakeCamera(FakeCameraOptions options)
    : m_queue(std::make_unique<platform::DispatchQueue>(QStringLiteral("fakecamera"))), d(std::make_shared<Impl>()) {
    d->queue = m_queue.get();
    d->options = std::move(options);
}

FakeCamera::~FakeCamera() {
    auto impl = d;
    // Ends every session and the server on the camera thread, where they live, before the
    // references are dropped.
    m_queue->sync([impl] {
        const auto ids = impl->sessions.keys();
        for (int id : ids) {
            impl->endSession(id);
        }
        impl->server.reset();
    });
    impl.reset();
    d.reset();
    m_queue.reset(); // what is still queued finds the camera gone
}

bool FakeCamera::listen(const QHostAddress& address, quint16 port) {
    bool ok = false;
    auto impl = d;
    m_queue->sync([impl, address, port, &ok] {
        // Created on the camera thread so that its signals are delivered there; a second call
        // replaces the earlier server.
        impl->server = std::make_unique<QTcpServer>();
        ok = impl->server->listen(address, port);
        std::weak_ptr<Impl> weak = impl;
        QObject::connect(impl->server.get(), &QTcpServer::newConnection, impl->server.get(), [weak] {
            if (auto cam = weak.lock()) {
                cam->accept();
            }
        });
        std::lock_guard lock(impl->mutex);
        // The port is 0 when listening failed.
        impl->port = ok ? impl->server->serverPort() : 0;
    });
    return ok;
}

quint16 FakeCamera::port() const {
    std::lock_guard lock(d->mutex);
    return d->port;
}

// Only sessions accepted after this call see the new options.
void FakeCamera::setOptions(const FakeCameraOptions& options) {
    std::lock_guard lock(d->mutex);
    d->options = options;
}

FakeCameraOptions FakeCamera::options() const {
    std::lock_guard lock(d->mutex);
    return d->options;
}

void FakeCamera::closeConnections() {
    auto impl = d;
    m_queue->async([impl] {
        for (const auto& s : std::as_const(impl->sessions)) {
            impl->closeGracefully(*s);
        }
    });
}

// Sends an unsolicited capture with no reference identifier, at the session's preview size, to
// each authorised session that is not silent.
void FakeCamera::triggerCapture(int number) {
    auto impl = d;
    m_queue->async([impl, number] {
        for (const auto& s : std::as_const(impl->sessions)) {
            if (s->authorised && !s->silent) {
                impl->sendCapture(*s, QString(), s->options.previewSize, number);
            }
        }
    });
}

void FakeCamera::sendInterfaceStatus(const QVariantMap& changes) {
    auto impl = d;
    m_queue->async([impl, changes] {
        for (const auto& s : std::as_const(impl->sessions)) {
            if (s->authorised && !s->silent) {
                impl->sendInterfaceStatus(*s, changes);
            }
        }
    });
}

FakeCamera::Statistics FakeCamera::statistics() const {
    std::lock_guard lock(d->mutex);
    return d->stats;
}

// The five base keys are always present; the remote user and the two bundle versions are added
// only when non-empty.
platform::TxtDictionary FakeCamera::txtRecord(const FakeCameraOptions& options, const QDateTime& date,
                                              bool remotelyUsed, const QString& remoteUser) {
    platform::TxtDictionary txt{
        {kOCPTXTRecordProtocolVersion, "1"},
        {kOCPTXTRecordDeviceName, options.name.toUtf8()},
        {kOCPTXTRecordDeviceIdentifier, options.deviceIdentifier.toUtf8()},
        {kOCPTXTRecordDeviceRemotelyUsedState, (remotelyUsed ? cOCPYesString : cOCPNoString).toUtf8()},
        {kOCPTXTRecordDate, OCPUtils::stringFromDate(date).toUtf8()},
    };
    if (!remoteUser.isEmpty()) {
        txt.insert(kOCPTXTRecordDeviceRemoteUserIdentifier, remoteUser.toUtf8());
    }
    if (!options.bundleShortVersion.isEmpty()) {
        txt.insert(kOCPTXTRecordBundleShortVersion, options.bundleShortVersion.toUtf8());
    }
    if (!options.bundleVersion.isEmpty()) {
        txt.insert(kOCPTXTRecordBundleVersion, options.bundleVersion.toUtf8());
    }
    return txt;
}
