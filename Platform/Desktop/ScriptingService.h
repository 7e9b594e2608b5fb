#pragma once

#include "Error.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace platform {

// The application's scripting commands, offered on the session bus: each command is a method
// of one D-Bus interface on one object, answered on the main thread by a handler.
//
// While the service is suspended (during launch) calls are held, unanswered, and handled in
// arrival order once it resumes, so that a script started with the application waits for it.
// A failing command answers a D-Bus error named after its script error number (see
// errorNameForNumber) whose message is the error text.
class ScriptingService {
public:
    inline static const QString ServiceName = QStringLiteral("com.draxo.Framewright");
    inline static const QString ObjectPath = QStringLiteral("/com/draxo/Framewright");
    inline static const QString InterfaceName = QStringLiteral("com.draxo.Framewright.Scripting");

    struct Reply {
        QVariantList results; // the command's results (matching its output signature)
        int errorNumber = 0;  // 0: success
        QString errorText;

        static Reply success(QVariantList results = {}) { return Reply{std::move(results), 0, {}}; }
        static Reply failure(int number, const QString& text) { return Reply{{}, number, text}; }
        bool isSuccess() const { return errorNumber == 0; }
    };
    using Handler = std::function<Reply(const QVariantList& arguments)>;

    struct Argument {
        QString name;
        QString signature; // one D-Bus type ("s", "i", "b", "as"...)
    };

    static ScriptingService& shared();
    ScriptingService(const ScriptingService&) = delete;
    ScriptingService& operator=(const ScriptingService&) = delete;
    ~ScriptingService();

    // Declares a command. Trailing arguments may be left out by the caller; the handler then
    // gets fewer arguments. Replaces an earlier command of the same name.
    void registerCommand(const QString& method, const QList<Argument>& arguments, const QList<Argument>& results,
                         Handler handler);
    void unregisterCommand(const QString& method);
    QStringList commandNames() const;

    // Exports the object on `connection` and asks for the service name. False with an
    // error when the bus is not there or the name is taken.
    bool registerOnBus(const QDBusConnection& connection, Error* error);
    void unregisterFromBus();
    bool isRegistered() const;

    // Holding calls (see above).
    void suspend();
    void resume();
    bool isSuspended() const;
    int heldCallCount() const;

    // Runs a command as a call from the bus would, without a bus (for in-process callers).
    Reply perform(const QString& method, const QVariantList& arguments);

    // "com.draxo.Framewright.ScriptError.Number6" for script error number 6.
    static QString errorNameForNumber(int number);
    // The interface's introspection XML.
    QString introspectionXml() const;

    // Test-only: forgets commands and held calls, leaves the bus.
    void resetForTesting();

private:
    ScriptingService();
    friend class ScriptingObject;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection);
    void answer(const QDBusMessage& message, const QDBusConnection& connection);

    struct Command {
        QList<Argument> arguments;
        QList<Argument> results;
        Handler handler;
    };
    struct HeldCall {
        QDBusMessage message;
        QDBusConnection connection;
    };
    QHash<QString, Command> m_commands;
    QStringList m_order;
    QList<HeldCall> m_held;
    bool m_suspended = false;
    std::unique_ptr<class ScriptingObject> m_object;
    std::unique_ptr<QDBusConnection> m_connection;
};

} // namespace platform
