#pragma once
// The video devices of this computer, named as the desktop names them: every /dev/videoN
// that is a device's main capture node (its sysfs "index" is 0, so the metadata nodes of the
// same camera stay out) with the card name from /sys/class/video4linux/videoN/name, in
// node order; followed by the test devices that tests and the debug settings add (lavfi
// filter graphs). Hot-plug: the device folder is watched and every change of the list is
// announced through devicesChanged() on the thread that owns the catalog (the main thread).
#include "VideoDeviceInfo.h"

#include <QList>
#include <QObject>

#include <memory>
#include <optional>

class QFileSystemWatcher;

namespace platform::capture {

class VideoDeviceCatalog : public QObject {
    Q_OBJECT
public:
    // The process-wide catalog of /dev and /sys/class/video4linux.
    static VideoDeviceCatalog& shared();
    // A catalog of other folders (tests make fake device and sysfs trees).
    VideoDeviceCatalog(QString deviceFolder, QString sysfsFolder, QObject* parent = nullptr);
    ~VideoDeviceCatalog() override;

    QList<VideoDeviceInfo> devices() const;
    // The first device of that name (nullopt when none).
    std::optional<VideoDeviceInfo> deviceWithName(const QString& name) const;

    // Test devices: a lavfi graph offered under a name; adding one of the same name replaces
    // it. Both announce the change.
    void addTestDevice(const VideoDeviceInfo& device);
    void removeTestDevice(const QString& name);
    void removeAllTestDevices();
    // A 1280×720, 30 frames-per-second moving test picture.
    static VideoDeviceInfo standardTestDevice(const QString& name = QStringLiteral("Test Video Device"),
                                              int width = 1280, int height = 720, double framesPerSecond = 30);

    // Rescans the device folder now and announces a change when the list differs.
    void rescan();

signals:
    void devicesChanged();

private:
    QList<VideoDeviceInfo> scanDevices() const;

    QString m_deviceFolder;
    QString m_sysfsFolder;
    QList<VideoDeviceInfo> m_hardware;
    QList<VideoDeviceInfo> m_testDevices;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
};

} // namespace platform::capture
