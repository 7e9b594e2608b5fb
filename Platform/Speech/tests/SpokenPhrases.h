#pragma once

// Speech for the tests, made at test time: espeak-ng speaks a text and sox turns it into the
// decoder's 16 kHz mono 16-bit format. Both programs are installed by scripts/install-deps;
// a missing one fails the test.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace speechtest {

inline bool run(const QString& program, const QStringList& arguments) {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        ADD_FAILURE() << program.toStdString() << " is missing: scripts/install-deps installs it";
        return false;
    }
    QProcess process;
    process.start(path, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// The samples of a 16-bit PCM WAV file's data chunk; empty on any fault.
inline std::vector<int16_t> readWav(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") {
        return {};
    }
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.constData() + at + 4, 4);
        if (bytes.mid(at, 4) == "data") {
            const qsizetype available = qMin<qsizetype>(size, bytes.size() - at - 8);
            std::vector<int16_t> samples(size_t(available) / 2);
            std::memcpy(samples.data(), bytes.constData() + at + 8, samples.size() * 2);
            return samples;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

// `text` spoken by espeak-ng's `voice` at 150 words a minute, as 16 kHz samples, with half a
// second of silence before and after (as a microphone would hear it between commands).
inline std::vector<int16_t> speak(const QString& text, const QString& voice = QStringLiteral("en-us")) {
    QTemporaryDir dir;
    const QString raw = dir.filePath(QStringLiteral("raw.wav"));
    const QString out = dir.filePath(QStringLiteral("out.wav"));
    if (!run(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), voice, QStringLiteral("-s"), QStringLiteral("150"),
                                           QStringLiteral("-w"), raw, text})) {
        return {};
    }
    if (!run(QStringLiteral("sox"),
             {QStringLiteral("-D"), raw, QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"),
              QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), out, QStringLiteral("pad"),
              QStringLiteral("0.5"), QStringLiteral("0.5")})) {
        return {};
    }
    return readWav(out);
}

} // namespace speechtest
