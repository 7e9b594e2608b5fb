/*
 * Drives the screen-cast portal conversation over the session bus and returns the PipeWire
 * connection, node and monitor rectangle of one shared monitor. start first checks that the portal
 * answers a property query. It then runs CreateSession, SelectSources and Start through request,
 * and each waits on a nested event loop for its Request object's Response signal. Last, it calls
 * OpenPipeWireRemote directly. The session path stored after CreateSession is what the later calls
 * name and what the destructor closes, and the constructor registers the custom D-Bus types before
 * any reply is read.
 */
#include "PortalScreenCast.h"

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QEventLoop>

#include <unistd.h>

namespace platform::capture {

const char* const PortalScreenCast::Service = "org.freedesktop.portal.Desktop";
const char* const PortalScreenCast::Path = "/org/freedesktop/portal/desktop";
const char* const PortalScreenCast::Interface = "org.freedesktop.portal.ScreenCast";

QDBusArgument& operator<<(QDBusArgument& argument, const PortalIntPair& pair) {
    argument.beginStructure();
    argument << pair.first << pair.second;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalIntPair& pair) {
    argument.beginStructure();
    argument >> pair.first >> pair.second;
    argument.endStructure();
    return argument;
}
QDBusArgument& operator<<(QDBusArgument& argument, const PortalStreamEntry& entry) {
    argument.beginStructure();
    argument << entry.node << entry.properties;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalStreamEntry& entry) {
    argument.beginStructure();
    argument >> entry.node >> entry.properties;
    argument.endStructure();
    return argument;
}

void registerPortalTypes() {
    // A function-local static runs the registration once per process, however many
    // PortalScreenCast objects or threads call in.
    static const bool registered = [] {
        qDBusRegisterMetaType<PortalIntPair>();
        qDBusRegisterMetaType<PortalStreamEntry>();
        qDBusRegisterMetaType<PortalStreamList>();
        return true;
    }();
    (void)registered;
}

namespace {

const char* const RequestInterface = "org.freedesktop.portal.Request";
const char* const SessionInterface = "org.freedesktop.portal.Session";
// Sent as the SelectSources "types" option; no other source kind is requested.
const quint32 MonitorSource = 1;

// The detail follows the fixed text; trimmed drops the trailing space when the detail is empty.
QString noPortalMessage(const QString& detail) {
    return QStringLiteral("Screen capture cannot work on this Wayland desktop: it offers no screen-cast portal "
                          "(org.freedesktop.portal.ScreenCast; install the desktop's xdg-desktop-portal back end). %1")
        .arg(detail)
        .trimmed();
}

// Waits for a pending call on the calling thread's events.
QDBusMessage waitFor(const QDBusPendingCall& call) {
    // A reply that has already arrived skips the loop; otherwise the nested loop keeps handling
    // this thread's other events, timers and signals included, until the call finishes.
    QDBusPendingCallWatcher watcher(call);
    if (!watcher.isFinished()) {
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return watcher.reply();
}

// A value of the answer that may arrive as the custom type or still marshalled.
template <typename T>
std::optional<T> demarshalled(const QVariant& value) {
    // Structs inside an a{sv} map usually arrive still wrapped as QDBusArgument and need
    // qdbus_cast, which relies on registerPortalTypes having run; a value already converted is
    // taken directly, and anything else yields nothing rather than a default.
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<T>(value.value<QDBusArgument>());
    if (value.canConvert<T>())
        return value.value<T>();
    return std::nullopt;
}

} // namespace

// Receives one Request's Response, or learns that the portal left the bus.
class PortalResponse : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool answered = false;
    bool portalGone = false;
    // Read only after answered is found true, so this starting value never reaches request's
    // checks.
    uint code = 2;
    QVariantMap results;
    // Owned here so that either slot can end the wait that request starts with exec.
    QEventLoop loop;

public slots:
    void response(uint responseCode, const QVariantMap& responseResults) {
        answered = true;
        code = responseCode;
        results = responseResults;
        loop.quit();
    }
    void gone() {
        portalGone = true;
        loop.quit();
    }
};

PortalScreenCast::PortalScreenCast(const QDBusConnection& bus) : m_bus(bus) { registerPortalTypes(); }

PortalScreenCast::~PortalScreenCast() {
    // There is nothing to close before CreateSession has succeeded, or once the bus is gone.
    if (m_session.isEmpty() || !m_bus.isConnected())
        return;
    // Sent without waiting for a reply, so destruction never blocks on the portal.
    m_bus.call(QDBusMessage::createMethodCall(QString::fromLatin1(Service), m_session,
                                              QString::fromLatin1(SessionInterface), QStringLiteral("Close")),
               QDBus::NoBlock);
}

// Unique within the process through the counter and between processes through the pid: the first
// call gives framewright_<pid>_1, the next one _2.
QString PortalScreenCast::nextToken() { return QStringLiteral("framewright_%1_%2").arg(::getpid()).arg(++m_tokens); }

bool PortalScreenCast::hasScreenCast(QString* error) {
    QDBusMessage get =
        QDBusMessage::createMethodCall(QString::fromLatin1(Service), QString::fromLatin1(Path),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    // Reading the interface's version property fails when no back end provides ScreenCast, and
    // that failure becomes the no-portal message.
    get << QString::fromLatin1(Interface) << QStringLiteral("version");
    const QDBusMessage reply = waitFor(m_bus.asyncCall(get));
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (error)
            *error = noPortalMessage(reply.errorMessage());
        return false;
    }
    return true;
}

std::optional<QVariantMap> PortalScreenCast::request(const QString& method, QList<QVariant> arguments,
                                                     QVariantMap options, QString* error) {
    // For CreateSession the options already hold a session token, evaluated before this call: on a
    // fresh object the session token ends in _1 and this handle token in _2.
    const QString token = nextToken();
    options.insert(QStringLiteral("handle_token"), token);
    // The predicted Request path uses the bus unique name without its leading colon and with dots
    // turned into underscores: ":1.42" with token framewright_900_2 gives
    // /org/freedesktop/portal/desktop/request/1_42/framewright_900_2.
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);

    PortalResponse response;
    // If the portal leaves the bus while the user is being asked, gone ends the wait instead of
    // leaving it open.
    QDBusServiceWatcher watcher(QString::fromLatin1(Service), m_bus, QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, &response, &PortalResponse::gone);
    // Subscribed before the call: a quick answer cannot slip past.
    const auto subscribe = [&](const QString& requestPath) {
        return m_bus.connect(QString::fromLatin1(Service), requestPath, QString::fromLatin1(RequestInterface),
                             QStringLiteral("Response"), &response, SLOT(response(uint, QVariantMap)));
    };
    const auto unsubscribe = [&](const QString& requestPath) {
        m_bus.disconnect(QString::fromLatin1(Service), requestPath, QString::fromLatin1(RequestInterface),
                         QStringLiteral("Response"), &response, SLOT(response(uint, QVariantMap)));
    };
    subscribe(path);

    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(Service), QString::fromLatin1(Path),
                                                       QString::fromLatin1(Interface), method);
    arguments.append(options);
    call.setArguments(arguments);
    // This reply carries only the Request handle; the results arrive later through the Response
    // signal.
    const QDBusMessage reply = waitFor(m_bus.asyncCall(call));
    // ServiceUnknown means nothing owns the portal's name, so it is reported as a missing portal;
    // any other error names the refused method.
    if (reply.type() == QDBusMessage::ErrorMessage) {
        unsubscribe(path);
        if (error) {
            *error = reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
                         ? noPortalMessage(reply.errorMessage())
                         : QStringLiteral("The screen-capture portal refused %1: %2").arg(method, reply.errorMessage());
        }
        return std::nullopt;
    }
    const QString handle = reply.arguments().value(0).value<QDBusObjectPath>().path();
    // When the returned handle differs from the prediction, the subscription moves to it; an empty
    // handle keeps the predicted path.
    if (!handle.isEmpty() && handle != path) {
        // A portal older than handle tokens picks its own path.
        unsubscribe(path);
        path = handle;
        subscribe(path);
    }
    // Skipped when the signal already arrived during waitFor's loop, because a quit sent before
    // exec would not end a later exec.
    if (!response.answered && !response.portalGone)
        response.loop.exec();
    unsubscribe(path);

    // An unanswered request here means only gone ended the loop.
    if (!response.answered) {
        if (error)
            *error = QStringLiteral("The screen-capture portal went away before answering %1.").arg(method);
        return std::nullopt;
    }
    if (response.code == 1) {
        if (error)
            *error = QStringLiteral("Screen capture was refused: the desktop's question to share the screen was "
                                    "declined.");
        return std::nullopt;
    }
    if (response.code != 0) {
        if (error)
            *error = QStringLiteral("The screen-capture portal ended %1 without an answer (response %2).")
                         .arg(method)
                         .arg(response.code);
        return std::nullopt;
    }
    return response.results;
}

std::optional<PortalStream> PortalScreenCast::start(QString* error) {
    if (!m_bus.isConnected()) {
        if (error)
            *error = noPortalMessage(QStringLiteral("There is no session bus."));
        return std::nullopt;
    }
    if (!hasScreenCast(error))
        return std::nullopt;

    const std::optional<QVariantMap> created =
        request(QStringLiteral("CreateSession"), {}, {{QStringLiteral("session_handle_token"), nextToken()}}, error);
    if (!created)
        return std::nullopt;
    // The handle is read as a string and, failing that, as an object path, so either encoding is
    // accepted.
    m_session = created->value(QStringLiteral("session_handle")).toString();
    if (m_session.isEmpty())
        m_session = created->value(QStringLiteral("session_handle")).value<QDBusObjectPath>().path();
    if (m_session.isEmpty()) {
        if (error)
            *error = QStringLiteral("The screen-capture portal made no session.");
        return std::nullopt;
    }
    const QVariant session = QVariant::fromValue(QDBusObjectPath(m_session));

    // "multiple" set to false limits the user's pick to a single monitor.
    if (!request(QStringLiteral("SelectSources"), {session},
                 {{QStringLiteral("types"), MonitorSource}, {QStringLiteral("multiple"), false}}, error))
        return std::nullopt;

    const std::optional<QVariantMap> started = request(QStringLiteral("Start"), {session, QString()}, {}, error);
    if (!started)
        return std::nullopt;
    const std::optional<PortalStreamList> streams =
        demarshalled<PortalStreamList>(started->value(QStringLiteral("streams")));
    if (!streams || streams->isEmpty()) {
        if (error)
            *error = QStringLiteral("The screen-capture portal shared no monitor.");
        return std::nullopt;
    }
    PortalStream stream;
    // Only the first stream is used; geometry is set only when both sizes are positive, so an
    // absent size leaves it empty and PortalScreenGrabber later falls back to the frame size.
    stream.node = streams->first().node;
    const QVariantMap& properties = streams->first().properties;
    const std::optional<PortalIntPair> position =
        demarshalled<PortalIntPair>(properties.value(QStringLiteral("position")));
    const std::optional<PortalIntPair> size = demarshalled<PortalIntPair>(properties.value(QStringLiteral("size")));
    if (size && size->first > 0 && size->second > 0)
        stream.geometry =
            QRect(position ? position->first : 0, position ? position->second : 0, size->first, size->second);

    QDBusMessage open =
        QDBusMessage::createMethodCall(QString::fromLatin1(Service), QString::fromLatin1(Path),
                                       QString::fromLatin1(Interface), QStringLiteral("OpenPipeWireRemote"));
    open << session << QVariantMap();
    const QDBusMessage remote = waitFor(m_bus.asyncCall(open));
    // The descriptor is taken before the error check: on an error reply the argument list is empty
    // and the result is invalid, which the same test catches.
    stream.pipeWireRemote = remote.arguments().value(0).value<QDBusUnixFileDescriptor>();
    if (remote.type() == QDBusMessage::ErrorMessage || !stream.pipeWireRemote.isValid()) {
        if (error)
            *error =
                QStringLiteral("The screen-capture portal gave no PipeWire connection: %1").arg(remote.errorMessage());
        return std::nullopt;
    }
    return stream;
}

} // namespace platform::capture

#include "PortalScreenCast.moc"
