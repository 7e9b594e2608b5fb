#pragma once

#include "FakePictureStream.h"
#include "TxtRecord.h"

#include <QDateTime>
#include <QHostAddress>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace platform {
class DispatchQueue;
}

// How a fake camera behaves towards its clients.
struct FakeCameraOptions {
    enum class Misbehaviour {
        None,
        TruncatedPacket, // half a packet, then the connection closes
        HugeLength,      // a header announcing a payload of almost 4 GiB
        Silence,         // nothing more is sent, the connection stays open
        CloseCleanly,    // the connection closes between two packets
        GarbageBody,     // a packet whose body is no archive (the stream goes on)
        NewerVersion,    // a packet of protocol version 2 (the stream goes on)
    };

    QString name = QStringLiteral("Fake camera");
    QString deviceIdentifier = QStringLiteral("FAKE-CAMERA-0001");
    QString bundleShortVersion = QStringLiteral("1.4.1");
    QString bundleVersion = QStringLiteral("141");

    int previewType = 1; // an "ImageDataType"; 0 sends no previews
    QSize previewSize{320, 240};
    int previewCount = 0;                            // previews after authorising; −1 without end
    std::shared_ptr<const FakePictureStream> stream; // ready-made previews (else made on first use)

    int authorization = 2;     // the "ClientAuthorizationStatus" answered to a client
    int captureType = 0;       // 0: the type the client prefers
    QSize captureSize;         // empty: the size asked for (at most 1920×1080)
    int captureErrorCode = -1; // 0…5: answer captures with this link error instead
    bool answerCaptures = true;
    bool picturesBeforeAuthorization = false; // a preview and an unasked capture come first

    Misbehaviour misbehaviour = Misbehaviour::None;
    int misbehaveAfterPreviews = 0;
};

// A remote camera app for tests, benchmarks and manual trials: a TCP server speaking the
// camera side of the link's protocol on a thread of its own. Everything is thread-safe.
class FakeCamera {
public:
    struct Statistics {
        int connections = 0;
        int openConnections = 0;
        int clientStatuses = 0;
        int interfaceStatuses = 0;
        int previewsSent = 0;
        int capturesRequested = 0;
        int capturesAnswered = 0;
        QSizeF lastCaptureSize;
        QString lastCaptureReference;
        QVariantMap lastClientInfo;
        QVariantMap lastInterfaceStatus;
    };

    explicit FakeCamera(FakeCameraOptions options = {});
    ~FakeCamera();
    FakeCamera(const FakeCamera&) = delete;
    FakeCamera& operator=(const FakeCamera&) = delete;

    // Listens on a port (0: any free one); false when that fails.
    bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const;

    // Options for connections made from now on.
    void setOptions(const FakeCameraOptions& options);
    FakeCameraOptions options() const;

    // Closes every client connection between two packets.
    void closeConnections();
    // Sends every authorised client a picture taken on the camera itself (no request), with
    // this frame number.
    void triggerCapture(int number = 77);
    // Sends every authorised client an interface status: the camera's usual one with these
    // entries over it (the user changed a setting on the camera).
    void sendInterfaceStatus(const QVariantMap& changes);

    Statistics statistics() const;

    // The TXT record the camera announces.
    static platform::TxtDictionary txtRecord(const FakeCameraOptions& options, const QDateTime& date,
                                             bool remotelyUsed = false, const QString& remoteUser = {});

private:
    struct Impl;
    std::unique_ptr<platform::DispatchQueue> m_queue;
    std::shared_ptr<Impl> d;
};
