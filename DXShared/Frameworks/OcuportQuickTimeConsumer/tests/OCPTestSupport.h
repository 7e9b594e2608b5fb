#pragma once

#include "Notification.h"
#include "OCPDevice.h"
#include "OCPDeviceCaptureProtocol.h"
#include "OCPDeviceVideoTargetProtocol.h"
#include "Observation.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <mutex>

namespace ocptest {

// A committed fixture packet (tests/fixtures/<name>.packet).
QByteArray fixture(const QString& name);

// Runs the main thread's event loop until done() or the time is up.
bool waitUntil(const std::function<bool()>& done, int ms = 5000);

// A value with the type of every element, in the form tests/fixtures/check_packet.py prints.
QJsonValue typedJson(const QVariant& value);

// The output of check_packet.py for a packet file; null when python3 is missing.
QJsonValue checkWithPython(const QString& packetPath);

// Records the notifications of the given names (for any object).
class NotificationRecorder {
public:
    explicit NotificationRecorder(const QStringList& names);
    QStringList names() const;
    QList<platform::Notification> all() const;
    int count(const QString& name) const;

private:
    mutable std::mutex m_mutex;
    QList<platform::Notification> m_seen;
    std::vector<platform::Observation> m_observations;
};

// A device without a connection that keeps what it would have sent.
class RecordingDevice : public OCPDevice {
public:
    struct Sent {
        QByteArray data;
        long tag;
        std::chrono::milliseconds timeout;
    };
    void sendData(const QByteArray& data, std::chrono::milliseconds timeout, long tag) override;
    bool isConnected() const override { return connected; }
    void disconnect() override { ++disconnects; }
    QList<Sent> sent() const;
    // The bodies of what was sent with a tag.
    QList<QVariantMap> bodiesWithTag(long tag) const;
    void clearSent();

    bool connected = true;
    int disconnects = 0;

    using OCPDevice::resetConnectionState;
    using OCPDevice::setAuthorizationType;
    using OCPDevice::setDeviceProperties;

private:
    mutable std::mutex m_mutex;
    QList<Sent> m_sent;
};

// The application's side of a device: a video target and a capture object that record.
class RecordingClient : public OCPDeviceVideoTargetProtocol, public OCPDeviceCaptureProtocol {
public:
    struct Picture {
        OCPImage image;
        QVariantMap description;
    };
    void deviceDidOutputImage(OCPDevice*, const OCPImage& image, const QVariantMap& description) override;
    QSizeF deviceDesiredOutputSize(OCPDevice*) override { return desiredSize; }
    bool deviceShouldReconnectOnDisconnect(OCPDevice*) override { return reconnect; }
    void deviceDidTriggerCaptureImage(OCPDevice*, const OCPImage& image, const QVariantMap& description) override;
    void deviceDidCaptureImage(OCPDevice*, const OCPImage& image, const QVariantMap& description) override;
    void deviceCapturingImageDidFail(OCPDevice*, const platform::Error& error) override;

    QList<Picture> previews() const;
    QList<Picture> captures() const;
    QList<Picture> triggered() const;
    QList<platform::Error> failures() const;
    int previewCount() const;

    QSizeF desiredSize{640, 480};
    bool reconnect = false;

private:
    mutable std::mutex m_mutex;
    QList<Picture> m_previews;
    QList<Picture> m_captures;
    QList<Picture> m_triggered;
    QList<platform::Error> m_failures;
    int m_previewCount = 0;
};

} // namespace ocptest
