/*
 * Starts this test binary again under dbus-run-session and judges the result from its output. A
 * marker variable set in the child's environment, together with the bus address that
 * dbus-run-session supplies, tells the started process that it is inside the private bus.
 */
#include "PrivateSessionBus.h"

#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace platform::testing {

namespace {
const char* const InsideVariable = "FW_INSIDE_PRIVATE_SESSION_BUS";
}

bool insidePrivateSessionBus() {
    // Both are required: the address alone is also present in an ordinary desktop session, so only
    // the marker singles out the started process.
    return qEnvironmentVariable(InsideVariable) == QLatin1String("1")
           && !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

bool PrivateBusRun::passed() const {
    const QRegularExpressionMatch passedLine =
        QRegularExpression(QStringLiteral("\\[  PASSED  \\] (\\d+) test")).match(output);
    return started && exitCode == 0 && passedLine.hasMatch() && passedLine.captured(1).toInt() > 0
           && !output.contains(QLatin1String("[  SKIPPED ]"));
}

PrivateBusRun runInsidePrivateSessionBus(const QString& gtestFilter, int timeoutMs) {
    PrivateBusRun run;
    const QString tool = findTool(QStringLiteral("dbus-run-session"));
    if (tool.isEmpty()) {
        return run;
    }
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(InsideVariable), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    // The channels are merged, so output holds both streams in the order they were written.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(tool, {QStringLiteral("--"), QCoreApplication::applicationFilePath(),
                         QStringLiteral("--gtest_filter=%1").arg(gtestFilter)});
    if (!process.waitForStarted()) {
        return run;
    }
    run.started = true;
    // On timeout the child is killed and reaped; its exit status is then a crash, so exitCode
    // becomes -1.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromLocal8Bit(process.readAll());
    return run;
}

} // namespace platform::testing
