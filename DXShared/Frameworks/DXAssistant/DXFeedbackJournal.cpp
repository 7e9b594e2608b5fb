/*
 * Reads this process's recent journal lines by running journalctl, or the program tests set, with
 * arguments limited to our process id, and turns the output into trimmed ASCII text.
 */
#include "DXFeedbackJournal.h"

#include <QCoreApplication>
#include <QProcess>

#include <mutex>

namespace {

std::mutex gLock;
QString gProgram;

} // namespace

QStringList DXFeedbackJournal::arguments(int lineCount, qint64 processId) {
    return {QStringLiteral("--no-pager"), QStringLiteral("--quiet"), QStringLiteral("--output=short-iso"),
            QStringLiteral("--lines=%1").arg(lineCount), QStringLiteral("_PID=%1").arg(processId)};
}

QString DXFeedbackJournal::ownLines(int lineCount) {
    QString program;
    {
        std::lock_guard guard(gLock);
        program = gProgram.isEmpty() ? QStringLiteral("journalctl") : gProgram;
    }
    QProcess process;
    process.start(program, arguments(lineCount, QCoreApplication::applicationPid()));
    // The result is null when the program does not start within 5 s, does not finish within 10 s
    // or exits nonzero. The process is killed and waited on for up to 1 s first.
    if (!process.waitForStarted(5000) || !process.waitForFinished(10000) || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    QByteArray output = process.readAllStandardOutput();
    // ASCII only, as the report field always carried.
    for (char& c : output) {
        if (static_cast<unsigned char>(c) > 127)
            c = '?';
    }
    const QString text = QString::fromLatin1(output).trimmed();
    // Output that is empty after trimming comes back as a null string rather than an empty one.
    return text.isEmpty() ? QString() : text;
}

void DXFeedbackJournal::setJournalProgram(const QString& program) {
    std::lock_guard guard(gLock);
    gProgram = program;
}
