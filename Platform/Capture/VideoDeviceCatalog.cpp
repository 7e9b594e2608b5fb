/*
 * Builds the list of video devices by scanning a device folder and reading per-node sysfs files,
 * then appends test devices kept in memory. A QFileSystemWatcher on the device folder triggers
 * rescan(), and rescan() emits devicesChanged() only when the scanned list actually differs. Test
 * device edits emit the signal directly.
 */
#include "VideoDeviceCatalog.h"

#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QRegularExpression>

#include <algorithm>

namespace platform::capture {

namespace {

// A missing or unreadable file gives an empty string, and only the first line is read, trimmed of
// its newline.
QString readLine(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readLine()).trimmed();
}

} // namespace

VideoDeviceCatalog& VideoDeviceCatalog::shared() {
    // A function-local static is built on first use and lives until the process exits.
    static VideoDeviceCatalog catalog(QStringLiteral("/dev"), QStringLiteral("/sys/class/video4linux"));
    return catalog;
}

VideoDeviceCatalog::VideoDeviceCatalog(QString deviceFolder, QString sysfsFolder, QObject* parent)
    : QObject(parent), m_deviceFolder(std::move(deviceFolder)), m_sysfsFolder(std::move(sysfsFolder)) {
    m_hardware = scanDevices();
    // Device nodes come and go in the device folder as cameras are plugged in and out.
    m_watcher = std::make_unique<QFileSystemWatcher>();
    // A folder that is missing at construction is never watched, even if it appears later; only
    // rescan() can pick it up.
    if (QDir(m_deviceFolder).exists())
        m_watcher->addPath(m_deviceFolder);
    connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, this, [this] { rescan(); });
}

VideoDeviceCatalog::~VideoDeviceCatalog() = default;

QList<VideoDeviceInfo> VideoDeviceCatalog::scanDevices() const {
    static const QRegularExpression nodeName(QStringLiteral("^video(\\d+)$"));
    QList<std::pair<int, VideoDeviceInfo>> found;
    // QDir::System is needed because device nodes are character devices, not regular files.
    const QStringList entries = QDir(m_deviceFolder).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        const QRegularExpressionMatch match = nodeName.match(entry);
        if (!match.hasMatch())
            continue;
        const QString sysfs = m_sysfsFolder + QLatin1Char('/') + entry;
        // A camera has several nodes; its pictures come from the one with index 0.
        const QString index = readLine(sysfs + QStringLiteral("/index"));
        // An empty index, where sysfs has no entry for the node, still counts as a main node, so a
        // device folder without a sysfs tree still lists its nodes.
        if (!index.isEmpty() && index != QLatin1String("0"))
            continue;
        VideoDeviceInfo info;
        info.name = readLine(sysfs + QStringLiteral("/name"));
        if (info.name.isEmpty())
            info.name = entry;
        info.format = QStringLiteral("v4l2");
        info.url = m_deviceFolder + QLatin1Char('/') + entry;
        const QString vendor = readLine(sysfs + QStringLiteral("/device/../idVendor"));
        const QString product = readLine(sysfs + QStringLiteral("/device/../idProduct"));
        // The model is "vendor:product" from the parent USB device when it has one, for example
        // "046d:0825", and otherwise the card name.
        info.model = vendor.isEmpty() ? info.name : vendor + QLatin1Char(':') + product;
        found.append({match.captured(1).toInt(), info});
    }
    // The sort uses the node number, not the name, so video2 comes before video10, which a name
    // sort would put first.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<VideoDeviceInfo> devices;
    for (auto& [number, info] : found)
        devices.append(info);
    return devices;
}

// Hardware comes first, so deviceWithName() prefers a real camera over a test device of the same
// name.
QList<VideoDeviceInfo> VideoDeviceCatalog::devices() const { return m_hardware + m_testDevices; }

std::optional<VideoDeviceInfo> VideoDeviceCatalog::deviceWithName(const QString& name) const {
    for (const VideoDeviceInfo& device : devices()) {
        if (device.name == name)
            return device;
    }
    return std::nullopt;
}

void VideoDeviceCatalog::addTestDevice(const VideoDeviceInfo& device) {
    auto existing = std::find_if(m_testDevices.begin(), m_testDevices.end(),
                                 [&](const VideoDeviceInfo& d) { return d.name == device.name; });
    if (existing != m_testDevices.end())
        *existing = device;
    else
        m_testDevices.append(device);
    emit devicesChanged();
}

void VideoDeviceCatalog::removeTestDevice(const QString& name) {
    // removeIf returns how many entries it removed, so an unknown name announces nothing.
    const auto removed = m_testDevices.removeIf([&](const VideoDeviceInfo& d) { return d.name == name; });
    if (removed)
        emit devicesChanged();
}

void VideoDeviceCatalog::removeAllTestDevices() {
    if (m_testDevices.isEmpty())
        return;
    m_testDevices.clear();
    emit devicesChanged();
}

VideoDeviceInfo VideoDeviceCatalog::standardTestDevice(const QString& name, int width, int height,
                                                       double framesPerSecond) {
    VideoDeviceInfo info;
    info.name = name;
    info.format = QStringLiteral("lavfi");
    // With the defaults, this URL becomes "testsrc2=size=1280x720:rate=30,realtime"; realtime
    // paces the graph to its frame rate.
    info.url = QStringLiteral("testsrc2=size=%1x%2:rate=%3,realtime").arg(width).arg(height).arg(framesPerSecond);
    info.model = QStringLiteral("lavfi-testsrc2");
    return info;
}

void VideoDeviceCatalog::rescan() {
    QList<VideoDeviceInfo> now = scanDevices();
    // Changes in the folder that leave the device list equal, such as an unrelated node appearing,
    // announce nothing.
    if (now == m_hardware)
        return;
    m_hardware = std::move(now);
    emit devicesChanged();
}

} // namespace platform::capture
