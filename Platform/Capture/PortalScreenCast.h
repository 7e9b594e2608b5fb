#pragma once
// The desktop portal's screen cast over D-Bus: a session is created, one monitor is chosen
// (the portal asks the user once), and the portal hands over a PipeWire connection and the
// stream of that monitor. Each step that needs the user answers through a Request object
// whose path the caller predicts from its own handle token, so the answer is listened for
// before the call is made and cannot be missed.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QList>
#include <QMetaType>
#include <QRect>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace platform::capture {

// The wire types of the Start answer: "streams" is a(ua{sv}), "position" and "size" (ii).
struct PortalIntPair {
    int first = 0;
    int second = 0;
};
struct PortalStreamEntry {
    quint32 node = 0;
    QVariantMap properties;
};
using PortalStreamList = QList<PortalStreamEntry>;

QDBusArgument& operator<<(QDBusArgument& argument, const PortalIntPair& pair);
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalIntPair& pair);
QDBusArgument& operator<<(QDBusArgument& argument, const PortalStreamEntry& entry);
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalStreamEntry& entry);
void registerPortalTypes();

// What Start gave: the PipeWire connection, the stream's node and the monitor's place on
// the desktop (empty when the portal did not say).
struct PortalStream {
    QDBusUnixFileDescriptor pipeWireRemote;
    quint32 node = 0;
    QRect geometry;
};

class PortalScreenCast {
public:
    static const char* const Service;
    static const char* const Path;
    static const char* const Interface;

    explicit PortalScreenCast(const QDBusConnection& bus);
    // Closes the session (the desktop stops showing that the screen is shared).
    ~PortalScreenCast();
    PortalScreenCast(const PortalScreenCast&) = delete;
    PortalScreenCast& operator=(const PortalScreenCast&) = delete;

    // Runs the whole conversation on the calling thread, handling its events until each
    // answer arrives; the user's permission question has no time limit. Nothing and the
    // reason when there is no portal, the user refuses, or the portal goes away.
    std::optional<PortalStream> start(QString* error);

    QString sessionHandle() const { return m_session; }

private:
    bool hasScreenCast(QString* error);
    std::optional<QVariantMap> request(const QString& method, QList<QVariant> arguments, QVariantMap options,
                                       QString* error);
    QString nextToken();

    QDBusConnection m_bus;
    QString m_session;
    int m_tokens = 0;
};

} // namespace platform::capture

Q_DECLARE_METATYPE(platform::capture::PortalIntPair)
Q_DECLARE_METATYPE(platform::capture::PortalStreamEntry)
