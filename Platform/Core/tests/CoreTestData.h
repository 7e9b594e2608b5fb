#pragma once

#include "TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QString>

namespace platform::testing {

inline QString coreFixture(const QString& name) { return QStringLiteral(FW_CORE_FIXTURES_DIR "/") + name; }

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs python3 with a script and the given arguments; returns its standard output, or a
// null array when it failed (the failure text goes to *errorText).
inline QByteArray runPython(const QString& script, const QStringList& arguments, QString* errorText) {
    QProcess process;
    process.start(findTool("python3"), QStringList{"-c", script} + arguments);
    process.waitForFinished(30000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *errorText = QString::fromUtf8(process.readAllStandardError());
        return {};
    }
    QByteArray out = process.readAllStandardOutput();
    return out.isNull() ? QByteArray("") : out;
}

} // namespace platform::testing
