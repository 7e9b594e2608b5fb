/*
 * These helpers are shared by the link tests: fixtures read from disk, and a polling wait that
 * keeps the Qt event loop running. There is also a type-tagged JSON form of QVariant for comparing
 * with the Python packet checker. The recorders for notifications, sent data and client callbacks
 * append under a mutex from whatever thread calls them. Their getters hand out copies, so tests
 * can poll them from the main thread through waitUntil.
 */
#include "OCPTestSupport.h"

#include "NotificationCenter.h"
#include "OCPUtils.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

namespace ocptest {

QByteArray fixture(const QString& name) {
    // A missing or unreadable fixture gives an empty array, the same as an empty file.
    QFile f(QStringLiteral(OCP_FIXTURES_DIR "/") + name + QStringLiteral(".packet"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Main-thread events are processed for up to 10 ms per round, so callbacks queued on the main
// thread can run. done() is checked once more after the deadline, so a condition that became true
// in the last round still counts.
bool waitUntil(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

// Every value is wrapped with its kind, so true, 1 and 1.0 stay distinct. For example int 5 gives
// {"int":5} and the bytes 00 ff give {"data":"00ff"}. Maps and lists recurse the same way.
QJsonValue typedJson(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QJsonObject{{"bool", value.toBool()}};
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QJsonObject{{"int", value.toLongLong()}};
    case QMetaType::Double:
    case QMetaType::Float:
        return QJsonObject{{"real", value.toDouble()}};
    case QMetaType::QString:
        return QJsonObject{{"str", value.toString()}};
    case QMetaType::QByteArray:
        return QJsonObject{{"data", QString::fromLatin1(value.toByteArray().toHex())}};
    case QMetaType::QVariantMap: {
        QJsonObject inner;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            inner.insert(it.key(), typedJson(it.value()));
        }
        return QJsonObject{{"dict", inner}};
    }
    case QMetaType::QVariantList: {
        QJsonArray inner;
        for (const QVariant& v : value.toList()) {
            inner.append(typedJson(v));
        }
        return QJsonObject{{"array", inner}};
    }
    default:
        // Any other type is recorded only by its type name, under "unknown".
        return QJsonObject{{"unknown", QString::fromLatin1(value.typeName())}};
    }
}

QJsonValue checkWithPython(const QString& packetPath) {
    // The system's interpreter first: version-manager shims cost seconds per start.
    const QString python =
        QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : platform::testing::findTool("python3");
    // A null value tells the caller that no interpreter was found, so the check can be skipped.
    if (python.isEmpty()) {
        return QJsonValue();
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // This keeps Python from writing bytecode caches into the fixtures directory.
    env.insert("PYTHONDONTWRITEBYTECODE", "1");
    p.setProcessEnvironment(env);
    p.start(python, {QStringLiteral(OCP_FIXTURES_DIR "/check_packet.py"), packetPath});
    // A timeout or a non-zero exit gives {"error": stderr}. Output that isn't a JSON object gives
    // an empty object.
    if (!p.waitForFinished(20000) || p.exitCode() != 0) {
        return QJsonObject{{"error", QString::fromLocal8Bit(p.readAllStandardError())}};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Each name gets one observer with no sender filter. The callback captures this and appends under
// the lock, and the returned tokens are kept in m_observations.
NotificationRecorder::NotificationRecorder(const QStringList& names) {
    for (const QString& name : names) {
        m_observations.push_back(platform::NotificationCenter::defaultCenter().addObserverForName(
            name, nullptr, [this](const platform::Notification& n) {
                std::lock_guard lock(m_mutex);
                m_seen.append(n);
            }));
    }
}

QStringList NotificationRecorder::names() const {
    std::lock_guard lock(m_mutex);
    QStringList out;
    for (const auto& n : m_seen) {
        out << n.name;
    }
    return out;
}

QList<platform::Notification> NotificationRecorder::all() const {
    std::lock_guard lock(m_mutex);
    return m_seen;
}

// names() takes the lock and returns a copy, so count() needs no lock of its own.
int NotificationRecorder::count(const QString& name) const { return int(names().count(name)); }

// The data, tag and timeout are only stored; nothing is sent.
void RecordingDevice::sendData(const QByteArray& data, std::chrono::milliseconds timeout, long tag) {
    std::lock_guard lock(m_mutex);
    m_sent.append({data, tag, timeout});
}

QList<RecordingDevice::Sent> RecordingDevice::sent() const {
    std::lock_guard lock(m_mutex);
    return m_sent;
}

// sent() copies the list under the lock, so decoding each matching packet happens without holding
// it.
QList<QVariantMap> RecordingDevice::bodiesWithTag(long tag) const {
    QList<QVariantMap> out;
    for (const Sent& s : sent()) {
        if (s.tag == tag) {
            out.append(OCPUtils::descriptionFromReceivedData(s.data));
        }
    }
    return out;
}

void RecordingDevice::clearSent() {
    std::lock_guard lock(m_mutex);
    m_sent.clear();
}

// m_previewCount counts every preview. The list keeps only the latest eight, dropping the oldest
// first.
void RecordingClient::deviceDidOutputImage(OCPDevice*, const OCPImage& image, const QVariantMap& description) {
    std::lock_guard lock(m_mutex);
    ++m_previewCount;
    // Keeps only the latest few: the loopback tests stream many pictures.
    if (m_previews.size() >= 8) {
        m_previews.removeFirst();
    }
    m_previews.append({image, description});
}

// Triggered captures, captures and failures are kept without a limit.
void RecordingClient::deviceDidTriggerCaptureImage(OCPDevice*, const OCPImage& image, const QVariantMap& description) {
    std::lock_guard lock(m_mutex);
    m_triggered.append({image, description});
}

void RecordingClient::deviceDidCaptureImage(OCPDevice*, const OCPImage& image, const QVariantMap& description) {
    std::lock_guard lock(m_mutex);
    m_captures.append({image, description});
}

void RecordingClient::deviceCapturingImageDidFail(OCPDevice*, const platform::Error& error) {
    std::lock_guard lock(m_mutex);
    m_failures.append(error);
}

QList<RecordingClient::Picture> RecordingClient::previews() const {
    std::lock_guard lock(m_mutex);
    return m_previews;
}
QList<RecordingClient::Picture> RecordingClient::captures() const {
    std::lock_guard lock(m_mutex);
    return m_captures;
}
QList<RecordingClient::Picture> RecordingClient::triggered() const {
    std::lock_guard lock(m_mutex);
    return m_triggered;
}
QList<platform::Error> RecordingClient::failures() const {
    std::lock_guard lock(m_mutex);
    return m_failures;
}
int RecordingClient::previewCount() const {
    std::lock_guard lock(m_mutex);
    return m_previewCount;
}

} // namespace ocptest
