/*
 * Tests the scripting service end to end over D-Bus, with external command-line clients so that
 * every call travels through a real bus. The one test outside the fixture starts this test binary
 * again under dbus-run-session with a filter that selects the ScriptingOnPrivateBus tests, and
 * those fixture tests skip themselves unless they find that private bus. Each fixture test resets
 * the shared service, registers a PerformAction command that records its arguments and accepts one
 * action name, and registers the service on the session bus. Clients run as child processes while
 * spinUntil keeps this process's event loop turning, so the service can answer them.
 */
#include "EventLoopSpin.h"
#include "PrivateSessionBus.h"
#include "ScriptingService.h"
#include "TestEnvironment.h"
#include "Workspace.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace platform;
using namespace platform::testing;

namespace {

// The outer test: runs the inner ones inside a private session bus.
TEST(ScriptingOverDBus, InnerTestsPassInsideAPrivateSessionBus) {
    // Inside the private bus this test would start the binary yet again; skipping here stops that
    // recursion and leaves only the inner tests to run.
    if (insidePrivateSessionBus()) {
        GTEST_SKIP() << "this is the outer test; the inner tests run here";
    }
    // All three tools are needed: dbus-run-session provides the bus, and gdbus and dbus-send are
    // the clients of the inner tests.
    ASSERT_FALSE(findTool(QStringLiteral("dbus-run-session")).isEmpty() || findTool(QStringLiteral("gdbus")).isEmpty()
                 || findTool(QStringLiteral("dbus-send")).isEmpty());
    const PrivateBusRun run = runInsidePrivateSessionBus(QStringLiteral("ScriptingOnPrivateBus.*"));
    ASSERT_TRUE(run.started);
    // passed() also fails when the inner run ran no test or skipped one, so a filter that matches
    // nothing does not count as success.
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

// gdbus as the independent client, run while this process's event loop answers the calls.
struct GdbusResult {
    // False when the timeout ran out before gdbus exited; the other fields are then not a final
    // result.
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

class Gdbus {
public:
    // The process starts on construction, but its call is only answered while the caller spins the
    // event loop, because the service replies from this thread.
    explicit Gdbus(const QStringList& arguments) { m_process.start(findTool(QStringLiteral("gdbus")), arguments); }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    GdbusResult wait(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        GdbusResult result;
        // The event loop must run here so the service in this process can answer the call; a
        // blocking wait for the process would leave the call unanswered.
        result.finished = spinUntil([this] { return m_process.state() == QProcess::NotRunning; }, timeout);
        result.exitCode = m_process.exitCode();
        // Output is trimmed, so a void reply compares equal to "()" without its trailing newline.
        result.out = QString::fromUtf8(m_process.readAllStandardOutput()).trimmed();
        result.err = QString::fromUtf8(m_process.readAllStandardError()).trimmed();
        return result;
    }

private:
    QProcess m_process;
};

// Builds a gdbus call to the service's name, object path and interface-qualified method; the extra
// strings become the call's arguments, e.g. callArguments("PerformAction", {"capture frame"}) ends
// in --method <interface>.PerformAction and then "capture frame".
QStringList callArguments(const QString& method, const QStringList& arguments = {}) {
    return QStringList{QStringLiteral("call"),          QStringLiteral("--session"),
                       QStringLiteral("--dest"),        ScriptingService::ServiceName,
                       QStringLiteral("--object-path"), ScriptingService::ObjectPath,
                       QStringLiteral("--method"),      ScriptingService::InterfaceName + QLatin1Char('.') + method}
           + arguments;
}

// A perform-action command like the application's: one known name; anything else fails with
// script error 6 and lists the names.
class ScriptingOnPrivateBus : public ::testing::Test {
protected:
    // Skipping in SetUp also skips the test body, so outside the private bus these tests never
    // register on the ordinary session bus.
    void SetUp() override {
        if (!insidePrivateSessionBus()) {
            GTEST_SKIP() << "runs inside the private session bus of ScriptingOverDBus only";
        }
        ScriptingService& service = ScriptingService::shared();
        // The service is a process-wide singleton; resetting it keeps commands and state from an
        // earlier test out of this one.
        service.resetForTesting();
        // Declares one string parameter called Named; the handler appends every argument list to
        // received before it picks the reply, so tests can check what arrived even when the call
        // fails.
        service.registerCommand(QStringLiteral("PerformAction"), {{QStringLiteral("Named"), QStringLiteral("s")}}, {},
                                [this](const QVariantList& arguments) {
                                    received.append(arguments);
                                    // value(0) gives an empty string when no argument was sent,
                                    // and that empty name then fails like any unknown name.
                                    const QString name = arguments.value(0).toString();
                                    if (name == QLatin1String("capture frame")) {
                                        return ScriptingService::Reply::success();
                                    }
                                    return ScriptingService::Reply::failure(
                                        6,
                                        QStringLiteral("Cannot handle the action name '%1'. Valid action names are: (\n"
                                                       "    \"capture frame\"\n)")
                                            .arg(name));
                                });
        Error error;
        // When registration fails, the error's description is printed with the test failure.
        ASSERT_TRUE(service.registerOnBus(QDBusConnection::sessionBus(), &error))
            << error.localizedDescription().toStdString();
    }
    // Reset again so the singleton does not keep the handler, which captures this fixture, after
    // the fixture is destroyed.
    void TearDown() override { ScriptingService::shared().resetForTesting(); }

    // Argument lists passed to the handler, in call order.
    QList<QVariantList> received;
};

TEST_F(ScriptingOnPrivateBus, KnownActionIsPerformed) {
    const GdbusResult result =
        Gdbus(callArguments(QStringLiteral("PerformAction"), {QStringLiteral("capture frame")})).wait();
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // A successful call with no output arguments prints an empty tuple.
    EXPECT_EQ(result.out, QStringLiteral("()"));
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0], QVariantList{QStringLiteral("capture frame")});
}

TEST_F(ScriptingOnPrivateBus, FailuresCarryTheScriptErrorNumberAndText) {
    const GdbusResult unknown = Gdbus(callArguments(QStringLiteral("PerformAction"), {QStringLiteral("fly")})).wait();
    ASSERT_TRUE(unknown.finished);
    EXPECT_NE(unknown.exitCode, 0);
    // The failure's number shows up in the D-Bus error name and its text in the error message,
    // both on gdbus's standard error.
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("com.draxo.Framewright.ScriptError.Number6")))
        << unknown.err.toStdString();
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("Cannot handle the action name 'fly'. Valid action names are:")))
        << unknown.err.toStdString();

    // Without the name the handler still runs (with no argument) and fails the same way.
    const GdbusResult unnamed = Gdbus(callArguments(QStringLiteral("PerformAction"))).wait();
    ASSERT_TRUE(unnamed.finished);
    EXPECT_NE(unnamed.exitCode, 0);
    EXPECT_TRUE(unnamed.err.contains(QStringLiteral("ScriptError.Number6"))) << unnamed.err.toStdString();
    ASSERT_EQ(received.size(), 2);
    // The handler did run, with an empty argument list.
    EXPECT_TRUE(received[1].isEmpty());
}

TEST_F(ScriptingOnPrivateBus, WrongArgumentsAndUnknownCommandsAreRefused) {
    // dbus-send sends exactly the types it is told (gdbus would convert to the declared ones).
    QProcess send;
    // int32:5 does not match the declared string parameter, so the call is expected to be refused
    // with InvalidArgs.
    send.start(findTool(QStringLiteral("dbus-send")),
               {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                QStringLiteral("--dest=") + ScriptingService::ServiceName, ScriptingService::ObjectPath,
                ScriptingService::InterfaceName + QStringLiteral(".PerformAction"), QStringLiteral("int32:5")});
    // The loop is spun rather than blocked on, because the refusal comes from the service in this
    // process.
    ASSERT_TRUE(spinUntil([&] { return send.state() == QProcess::NotRunning; }, std::chrono::seconds(10)));
    EXPECT_NE(send.exitCode(), 0);
    const QString sendError = QString::fromUtf8(send.readAllStandardError());
    EXPECT_TRUE(sendError.contains(QStringLiteral("InvalidArgs"))) << sendError.toStdString();

    const GdbusResult unknown = Gdbus(callArguments(QStringLiteral("Explode"))).wait();
    ASSERT_TRUE(unknown.finished);
    EXPECT_NE(unknown.exitCode, 0);
    // Neither the wrongly typed call nor the unknown method reached the handler.
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(ScriptingOnPrivateBus, CallsWaitWhileSuspendedAndRunInOrderAfterwards) {
    ScriptingService& service = ScriptingService::shared();
    // While suspended, the service holds incoming calls instead of running them; heldCallCount
    // lets the test wait until each call has actually arrived.
    service.suspend();
    Gdbus first(callArguments(QStringLiteral("PerformAction"), {QStringLiteral("capture frame")}));
    // Waiting until the first call is held before the second one starts fixes their arrival order,
    // which the checks on received depend on.
    ASSERT_TRUE(spinUntil([&] { return service.heldCallCount() == 1; }));
    Gdbus second(callArguments(QStringLiteral("PerformAction"), {QStringLiteral("fly")}));
    ASSERT_TRUE(spinUntil([&] { return service.heldCallCount() == 2; }));
    // The first client is still blocked, waiting for its reply.
    EXPECT_TRUE(first.isRunning());
    EXPECT_TRUE(received.isEmpty());

    // Resuming runs the held calls in arrival order: "capture frame" succeeds, and "fly" fails
    // with the unknown-name error.
    service.resume();
    const GdbusResult one = first.wait();
    const GdbusResult two = second.wait();
    EXPECT_EQ(one.exitCode, 0) << one.err.toStdString();
    EXPECT_NE(two.exitCode, 0);
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0].value(0).toString(), QStringLiteral("capture frame"));
    EXPECT_EQ(received[1].value(0).toString(), QStringLiteral("fly"));
}

TEST_F(ScriptingOnPrivateBus, IntrospectionDescribesTheCommands) {
    const GdbusResult result =
        Gdbus({QStringLiteral("introspect"), QStringLiteral("--session"), QStringLiteral("--dest"),
               ScriptingService::ServiceName, QStringLiteral("--object-path"), ScriptingService::ObjectPath})
            .wait();
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains(QStringLiteral("interface com.draxo.Framewright.Scripting")))
        << result.out.toStdString();
    // The introspection shows the parameter type and name that were given to registerCommand.
    EXPECT_TRUE(result.out.contains(QStringLiteral("PerformAction(in  s Named)"))) << result.out.toStdString();
}

TEST_F(ScriptingOnPrivateBus, SecondInstanceCannotTakeTheName) {
    // A separately named connection is a distinct bus client, just as another instance of the
    // application would be.
    QDBusConnection other =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("second-instance"));
    ASSERT_TRUE(other.isConnected());
    // The fixture's registration already owns the name, so this request must fail.
    EXPECT_FALSE(other.registerService(ScriptingService::ServiceName));
    // Disconnecting by name closes the connection, so later tests do not see it.
    QDBusConnection::disconnectFromBus(QStringLiteral("second-instance"));
}

// A stand-in for the desktop's file manager that records what it was asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Every URI received, in order, across all ShowItems calls.
    QStringList shown;
public slots:
    // Exported as a slot so that bus callers can invoke ShowItems; the second argument is ignored.
    void ShowItems(const QStringList& uris, const QString&) { shown += uris; }
};

TEST_F(ScriptingOnPrivateBus, RevealAsksTheFileManagerForTheFiles) {
    // The file manager is served on its own connection, so Workspace's request leaves through one
    // connection and arrives through another.
    QDBusConnection fileManagerBus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("file-manager"));
    FakeFileManager fileManager;
    ASSERT_TRUE(fileManagerBus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                              QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(fileManagerBus.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("my clip.mov"));
    QFile(file).open(QIODevice::WriteOnly);
    // With one existing path and one missing path, the reveal still returns true.
    EXPECT_TRUE(Workspace::revealInFileManager({file, dir.filePath(QStringLiteral("gone.mov"))}));
    // The request is delivered to fileManager in this process only while the event loop runs.
    ASSERT_TRUE(spinUntil([&] { return !fileManager.shown.isEmpty(); }));
    // Only the existing file is passed on, as a fully encoded file URL.
    EXPECT_EQ(fileManager.shown, QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)});
    // Full encoding percent-escapes the space in the file name.
    EXPECT_TRUE(fileManager.shown.constFirst().contains(QStringLiteral("my%20clip.mov")));
    fileManagerBus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
}

} // namespace

#include "ScriptingServiceTests.moc"
