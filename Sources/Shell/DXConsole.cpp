/*
 * Reads the application's own journal entries by running a journal reader process that filters by
 * an identifier. Two function-local statics hold the values set through setJournalProgram and
 * setIdentifier, and an empty value in either means the default, which is looked up again on each
 * read. consoleLogTail returns the reader's plain output. In a sandbox, consoleLog asks for JSON
 * instead and rebuilds each entry as a "time, facility, message" line.
 */
#include "DXConsole.h"

#include "DXLog.h"
#include "Sandbox.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace {

constexpr int ConsoleLineCount = 100;
// More than ConsoleLineCount lines give this many (the report format has always had one more).
constexpr int ConsoleLinesWhenMore = 101;
// Applies separately to starting the reader and to waiting for it to finish, so one read can take
// up to twice this long.
constexpr int ReaderTimeoutMs = 10000;

QString& programSlot() {
    static QString program;
    return program;
}

QString& identifierSlot() {
    static QString identifier;
    return identifier;
}

QString journalProgram() {
    // An empty result from findExecutable, when the reader is not on the PATH, makes readJournal
    // give up.
    return programSlot().isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("journalctl")) : programSlot();
}

QString identifier() {
    if (!identifierSlot().isEmpty()) {
        return identifierSlot();
    }
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

// Runs the journal reader with `arguments` (an argument vector: nothing is interpreted by a
// shell) and returns its output; nullopt when it cannot run.
std::optional<QByteArray> readJournal(const QStringList& arguments) {
    const QString program = journalProgram();
    if (program.isEmpty()) {
        return std::nullopt;
    }
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(ReaderTimeoutMs)) {
        return std::nullopt;
    }
    // Closing stdin gives the reader end-of-file at once, so it cannot block waiting for input.
    process.closeWriteChannel();
    // On timeout the reader is killed, and whatever it printed so far is still returned.
    if (!process.waitForFinished(ReaderTimeoutMs)) {
        process.kill();
        process.waitForFinished();
    }
    return process.readAllStandardOutput();
}

} // namespace

void DXConsole::setJournalProgram(const QString& program) { programSlot() = program; }

void DXConsole::setIdentifier(const QString& value) { identifierSlot() = value; }

QString DXConsole::consoleLogTail(int lineCount) {
    const std::optional<QByteArray> output =
        readJournal({QStringLiteral("--no-pager"), QStringLiteral("--quiet"), QStringLiteral("-t"), identifier(),
                     QStringLiteral("-n%1").arg(qMax(0, lineCount))});
    if (!output || output->isEmpty()) {
        return QStringLiteral("No data provided for console");
    }
    return QString::fromUtf8(*output);
}

QString DXConsole::consoleLog() {
    if (!Sandbox::runningInSandbox()) {
        return consoleLogTail(ConsoleLineCount);
    }
    const std::optional<QByteArray> output = readJournal(
        {QStringLiteral("--no-pager"), QStringLiteral("--quiet"), QStringLiteral("-o"), QStringLiteral("json"),
         QStringLiteral("-t"), identifier(), QStringLiteral("-n%1").arg(ConsoleLinesWhenMore)});
    if (!output) {
        DXLog(QStringLiteral("Could not set console log search criteria. Nothing could be found."));
        return {};
    }
    // Output that is only whitespace counts as no entries, like empty output.
    if (output->trimmed().isEmpty()) {
        DXLog(QStringLiteral("No log messages found."));
        return {};
    }
    QStringList lines;
    // The JSON output has one object per line. Rows that do not parse to a non-empty object, such
    // as the empty row after the last newline, are skipped.
    for (const QByteArray& row : output->split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(row).object();
        if (entry.isEmpty()) {
            continue;
        }
        QString time;
        bool ok = false;
        // The field is a decimal string of microseconds, so 5000000 becomes 5000 ms. A missing or
        // non-numeric value leaves the time empty, and the line then starts with ", ".
        const qint64 micros = entry.value(QStringLiteral("__REALTIME_TIMESTAMP")).toString().toLongLong(&ok);
        if (ok) {
            time = QDateTime::fromMSecsSinceEpoch(micros / 1000, Qt::UTC)
                       .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"));
        }
        const QString facility = entry.value(QStringLiteral("SYSLOG_FACILITY")).toString();
        const QString message = entry.value(QStringLiteral("MESSAGE")).toString();
        const QString line = QStringLiteral("%1, %2, %3").arg(time, facility, message);
        if (!line.trimmed().isEmpty()) {
            lines << line;
        }
    }
    if (lines.isEmpty()) {
        DXLog(QStringLiteral("No log messages found. - This should not happen here!"));
        return {};
    }
    if (lines.size() > ConsoleLineCount) {
        // For example, 150 lines keep the last 101, while exactly 100 lines are all kept.
        lines = lines.mid(lines.size() - ConsoleLinesWhenMore);
    }
    QString text;
    for (const QString& line : lines) {
        text += line + QLatin1Char('\n');
    }
    return text;
}
