/*
 * Runs the perform-action scripting command end to end. The outer test starts this binary again
 * inside a private session bus, and only there do the PerformActionOnPrivateBus tests run. Each
 * inner test stores a small action table in user defaults, makes a ShellResponder the application
 * delegate and registers the scripting service on the bus. It then calls the command through gdbus
 * as a separate process and checks the exit code, the printed reply and the slots the responder
 * received. The last test calls the command handler directly, with no bus at all.
 */
#include "EventLoopSpin.h"
#include "FWTApplication.h"
#include "PrivateSessionBus.h"
#include "ShellTestFixture.h"
#include "TestEnvironment.h"

#include <QDBusConnection>
#include <QProcess>

using namespace platform;
using namespace platform::testing;
using namespace shelltest;

namespace {

TEST(PerformActionOverDBus, InnerTestsPassInsideAPrivateSessionBus) {
    // Inside the private bus this same test would start yet another run, so it steps aside and
    // leaves the work to the inner tests.
    if (insidePrivateSessionBus()) {
        GTEST_SKIP() << "this is the outer test; the inner tests run here";
    }
    // A missing tool is a failure, not a skip, so a machine without either tool cannot pass
    // silently.
    ASSERT_FALSE(findTool(QStringLiteral("dbus-run-session")).isEmpty() || findTool(QStringLiteral("gdbus")).isEmpty());
    // The pattern selects only the inner fixture's tests for the child run.
    const PrivateBusRun run = runInsidePrivateSessionBus(QStringLiteral("PerformActionOnPrivateBus.*"));
    ASSERT_TRUE(run.started);
    // The child run's captured output is printed on failure, so inner failures can be read from
    // the outer run.
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

// The application's perform-action command as a script calls it (gdbus), against a table
// of action records, one of them disabled. (Menu records are covered in-process by the
// shortcut-table tests; this binary runs without widgets.)
class PerformActionOnPrivateBus : public ::testing::Test {
protected:
    void SetUp() override {
        // These tests register a service on the session bus, so they run only as the child that
        // PerformActionOverDBus starts.
        if (!insidePrivateSessionBus()) {
            GTEST_SKIP() << "runs inside the private session bus of PerformActionOverDBus only";
        }
        // Order matters here. Defaults are reset before the table is stored, and the scripting
        // service is reset before commands are registered and the object is put on the bus.
        UserDefaults::resetStandardUserDefaultsForTesting();
        Application::setDelegate(&responder);
        // One group of three action records. Loop is disabled and has neither a hotkey nor a
        // speech phrase, so only its script name reaches it.
        UserDefaults::standardUserDefaults().setObject(
            table({{
                itemRecord(QStringLiteral("Capture Frame"), QStringLiteral("captureButtonPressed:"), true,
                           hotkey(49, 0), QStringLiteral("capture"), QStringLiteral("capture frame")),
                itemRecord(QStringLiteral("Loop"), QStringLiteral("playBackLoopModeChanged:"), false, {}, {},
                           QStringLiteral("loop")),
                itemRecord(QStringLiteral("Time Display"), QStringLiteral("toggleTimeHUD:"), true, {}, {},
                           QStringLiteral("time display")),
            }}),
            ShortcutPresets::UserShortcutsKey);
        ScriptingService::shared().resetForTesting();
        FWTApplication::registerScriptingCommands();
        Error error;
        // error holds the reason only when registration fails, and it is printed then.
        ASSERT_TRUE(ScriptingService::shared().registerOnBus(QDBusConnection::sessionBus(), &error))
            << error.localizedDescription().toStdString();
    }
    void TearDown() override {
        // Undoes SetUp so the next test starts with no registered service, no delegate and empty
        // defaults.
        ScriptingService::shared().resetForTesting();
        Application::setDelegate(nullptr);
        UserDefaults::resetStandardUserDefaultsForTesting();
    }

    ShellResponder responder;

    // Exit code plus trimmed standard output and error of one gdbus run.
    struct Result {
        int exitCode = -1;
        QString out;
        QString err;
    };
    // The fixed arguments address the service's object and its PerformAction method, and the given
    // arguments become the method's parameters, so an empty list calls it with none.
    Result call(const QStringList& arguments) {
        QProcess gdbus;
        gdbus.start(findTool(QStringLiteral("gdbus")),
                    QStringList{QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                                ScriptingService::ServiceName, QStringLiteral("--object-path"),
                                ScriptingService::ObjectPath, QStringLiteral("--method"),
                                ScriptingService::InterfaceName + QStringLiteral(".PerformAction")}
                        + arguments);
        // The service answers from this process's event loop, so the loop is spun rather than
        // blocked while gdbus waits. The 10-second limit turns a hang into a failure.
        EXPECT_TRUE(spinUntil([&] { return gdbus.state() == QProcess::NotRunning; }, std::chrono::seconds(10)));
        return {gdbus.exitCode(), QString::fromUtf8(gdbus.readAllStandardOutput()).trimmed(),
                QString::fromUtf8(gdbus.readAllStandardError()).trimmed()};
    }
};

TEST_F(PerformActionOnPrivateBus, NamedActionsArePerformed) {
    const struct {
        const char* name;
        const char* action;
    } rows[] = {
        {"capture frame", "captureButtonPressed"},
        {"CAPTURE FRAME", "captureButtonPressed"}, // scripts may write names in capitals
        {"loop", "playBackLoopModeChanged"},       // a disabled record is still performed
        {"time display", "toggleTimeHUD"},
    };
    for (const auto& row : rows) {
        // Cleared per row so each row sees only the action its own call produced.
        responder.received.clear();
        const Result result = call({QString::fromLatin1(row.name)});
        EXPECT_EQ(result.exitCode, 0) << row.name << ": " << result.err.toStdString();
        // gdbus prints an empty reply as "()".
        EXPECT_EQ(result.out, QStringLiteral("()"));
        EXPECT_EQ(responder.received, QStringList{QString::fromLatin1(row.action)}) << row.name;
    }
}

TEST_F(PerformActionOnPrivateBus, UnknownOrMissingNamesFailWithErrorSix) {
    // An unknown name performs nothing. The error gdbus prints carries error number 6 in its name,
    // followed by the text that lists the valid names.
    const Result unknown = call({QStringLiteral("fly away")});
    EXPECT_NE(unknown.exitCode, 0);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("com.draxo.Framewright.ScriptError.Number6")))
        << unknown.err.toStdString();
    // Every action name of the table, disabled records too, in table order.
    EXPECT_TRUE(unknown.err.contains(QStringLiteral(
        "Cannot handle the action name 'fly away'. Valid action names are: (capture frame, loop, time display)")))
        << unknown.err.toStdString();
    EXPECT_TRUE(responder.received.isEmpty());

    // With no argument at all the name appears as '(null)', and the call still fails.
    const Result missing = call({});
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("Cannot handle the action name '(null)'")))
        << missing.err.toStdString();
}

// With defaults reset and no table stored, the handler answers error 6 and lists an empty set of
// names.
TEST(PerformActionCommand, InProcessAnswers) {
    // The handler itself, without a bus: an empty table lists no names.
    UserDefaults::resetStandardUserDefaultsForTesting();
    const ScriptingService::Reply reply = FWTApplication::handlePerformActionCommand({QStringLiteral("x")});
    EXPECT_EQ(reply.errorNumber, 6);
    EXPECT_EQ(reply.errorText, QStringLiteral("Cannot handle the action name 'x'. Valid action names are: ()"));
}

} // namespace
