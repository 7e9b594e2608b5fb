/*
 * Exposes registered commands as D-Bus methods on one exported object. Commands are kept by name
 * in m_commands, and m_order keeps their registration order for introspection. registerOnBus
 * exports a ScriptingObject whose introspection and message handling forward to the service.
 * handleMessage checks the interface, the member name and the argument signature. It then either
 * answers at once through perform and the command's handler, or, while suspended, marks the call
 * as delayed and queues it for resume. Only one bus registration is held at a time, and
 * registering again drops the earlier one.
 */
#include "ScriptingService.h"

#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QDBusVirtualObject>

namespace platform {

namespace {

const QString ScriptingErrorDomain = QStringLiteral("ScriptingService");

QString escapeXml(const QString& text) { return text.toHtmlEscaped(); }

} // namespace

// The exported object: hands every call to the service.
class ScriptingObject : public QDBusVirtualObject {
public:
    explicit ScriptingObject(ScriptingService* service) : m_service(service) {}

    QString introspect(const QString&) const override { return m_service->introspectionXml(); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        return m_service->handleMessage(message, connection);
    }

private:
    ScriptingService* m_service;
};

ScriptingService::ScriptingService() = default;

ScriptingService::~ScriptingService() { unregisterFromBus(); }

ScriptingService& ScriptingService::shared() {
    // Created on first use and never deleted, so the destructor never runs for the shared
    // instance.
    static ScriptingService* service = new ScriptingService; // lives for the process
    return *service;
}

// Registering a name again replaces its arguments, results and handler but keeps its first
// position in m_order.
void ScriptingService::registerCommand(const QString& method, const QList<Argument>& arguments,
                                       const QList<Argument>& results, Handler handler) {
    if (!m_commands.contains(method)) {
        m_order.append(method);
    }
    m_commands.insert(method, Command{arguments, results, std::move(handler)});
}

void ScriptingService::unregisterCommand(const QString& method) {
    m_commands.remove(method);
    m_order.removeAll(method);
}

QStringList ScriptingService::commandNames() const { return m_order; }

// Any earlier registration is dropped first. The object and the connection copy stay in local
// unique_ptrs and move into members only after both the export and the name request succeed. If
// the name is taken, the object is unexported again, so any failure leaves the service
// unregistered.
bool ScriptingService::registerOnBus(const QDBusConnection& connection, Error* error) {
    unregisterFromBus();
    if (!connection.isConnected()) {
        return setError(error, Error::withDescription(ScriptingErrorDomain, 1,
                                                      QStringLiteral("The session bus is not available.")));
    }
    auto object = std::make_unique<ScriptingObject>(this);
    auto bus = std::make_unique<QDBusConnection>(connection);
    if (!bus->registerVirtualObject(ObjectPath, object.get(), QDBusConnection::SingleNode)) {
        return setError(
            error,
            Error::withDescription(
                ScriptingErrorDomain, 2,
                QStringLiteral("The scripting object could not be exported: %1").arg(bus->lastError().message())));
    }
    if (!bus->registerService(ServiceName)) {
        bus->unregisterObject(ObjectPath);
        return setError(
            error, Error::withDescription(
                       ScriptingErrorDomain, 3,
                       QStringLiteral("The bus name %1 is taken: %2").arg(ServiceName, bus->lastError().message())));
    }
    m_object = std::move(object);
    m_connection = std::move(bus);
    return true;
}

void ScriptingService::unregisterFromBus() {
    if (m_connection) {
        m_connection->unregisterObject(ObjectPath);
        m_connection->unregisterService(ServiceName);
    }
    m_connection.reset();
    m_object.reset();
}

bool ScriptingService::isRegistered() const { return m_connection != nullptr; }

void ScriptingService::suspend() { m_suspended = true; }

void ScriptingService::resume() {
    m_suspended = false;
    // Calls held meanwhile run in order; a command may suspend again, which stops the loop.
    while (!m_held.isEmpty() && !m_suspended) {
        HeldCall call = m_held.takeFirst();
        answer(call.message, call.connection);
    }
}

bool ScriptingService::isSuspended() const { return m_suspended; }

int ScriptingService::heldCallCount() const { return int(m_held.size()); }

// Runs a command without the bus. An unknown name or an empty handler gives failure -1, which
// errorNameForNumber turns into Number0.
ScriptingService::Reply ScriptingService::perform(const QString& method, const QVariantList& arguments) {
    const auto found = m_commands.constFind(method);
    if (found == m_commands.constEnd() || !found->handler) {
        return Reply::failure(-1, QStringLiteral("Unknown command '%1'.").arg(method));
    }
    return found->handler(arguments);
}

// The error name ends in the number, with negatives clamped to 0: 5 gives Number5 and -1 gives
// Number0.
QString ScriptingService::errorNameForNumber(int number) {
    return QStringLiteral("com.draxo.Framewright.ScriptError.Number%1").arg(number < 0 ? 0 : number);
}

// Returning false lets the bus library answer non-calls, other interfaces and unknown members. A
// call with an empty interface is accepted.
bool ScriptingService::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.type() != QDBusMessage::MethodCallMessage) {
        return false;
    }
    if (!message.interface().isEmpty() && message.interface() != InterfaceName) {
        return false;
    }
    const auto found = m_commands.constFind(message.member());
    if (found == m_commands.constEnd()) {
        return false; // the bus library answers "unknown method"
    }
    // The caller may leave out trailing arguments, nothing else.
    QString expected;
    // A signature fits when it equals a prefix of the concatenated argument signatures, the empty
    // one included. For arguments "s" and "i", a call may carry "", "s" or "si", but not "i" or
    // "sis".
    bool signatureFits = message.signature().isEmpty();
    for (const Argument& argument : found->arguments) {
        expected += argument.signature;
        signatureFits = signatureFits || message.signature() == expected;
    }
    if (!signatureFits) {
        connection.send(message.createErrorReply(
            QDBusError::InvalidArgs,
            QStringLiteral("%1 takes (%2), not (%3).").arg(message.member(), expected, message.signature())));
        return true;
    }
    if (m_suspended) {
        // Marking the reply as delayed stops the bus library from replying automatically; answer
        // sends the real reply when resume runs the call.
        message.setDelayedReply(true);
        m_held.append(HeldCall{message, connection});
        return true;
    }
    answer(message, connection);
    return true;
}

// QDBusVariant arguments (type "v") are unwrapped so the handler sees the inner value. A reply is
// sent only when the caller expects one or the call was held as delayed.
void ScriptingService::answer(const QDBusMessage& message, const QDBusConnection& connection) {
    QVariantList arguments;
    for (const QVariant& argument : message.arguments()) {
        arguments.append(argument.canConvert<QDBusVariant>() ? argument.value<QDBusVariant>().variant() : argument);
    }
    const Reply reply = perform(message.member(), arguments);
    if (message.isReplyRequired() || message.isDelayedReply()) {
        if (reply.isSuccess()) {
            connection.send(message.createReply(reply.results));
        } else {
            connection.send(message.createErrorReply(errorNameForNumber(reply.errorNumber), reply.errorText));
        }
    }
}

// Lists the methods in registration order and escapes their names and signatures; ScriptingObject
// returns this as its introspection data.
QString ScriptingService::introspectionXml() const {
    QString xml = QStringLiteral("  <interface name=\"%1\">\n").arg(InterfaceName);
    for (const QString& name : m_order) {
        const Command& command = m_commands[name];
        xml += QStringLiteral("    <method name=\"%1\">\n").arg(escapeXml(name));
        for (const Argument& argument : command.arguments) {
            xml += QStringLiteral("      <arg name=\"%1\" type=\"%2\" direction=\"in\"/>\n")
                       .arg(escapeXml(argument.name), escapeXml(argument.signature));
        }
        for (const Argument& result : command.results) {
            xml += QStringLiteral("      <arg name=\"%1\" type=\"%2\" direction=\"out\"/>\n")
                       .arg(escapeXml(result.name), escapeXml(result.signature));
        }
        xml += QStringLiteral("    </method>\n");
    }
    xml += QStringLiteral("  </interface>\n");
    return xml;
}

// Held calls are cleared without any reply being sent.
void ScriptingService::resetForTesting() {
    unregisterFromBus();
    m_commands.clear();
    m_order.clear();
    m_held.clear();
    m_suspended = false;
}

} // namespace platform
