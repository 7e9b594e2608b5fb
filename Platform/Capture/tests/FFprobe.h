#pragma once
// What ffprobe says of a movie file's first video stream: the frames it decodes, the
// file's duration and the codec. A missing ffprobe fails the test.
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

namespace capturetest {

struct Probe {
    int frames = 0;
    double duration = 0;
    QString codec;
};

inline Probe probe(const QString& path) {
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                   QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                   QStringLiteral("stream=nb_read_frames,codec_name:format=duration"), QStringLiteral("-of"),
                   QStringLiteral("default=noprint_wrappers=1"), path});
    EXPECT_TRUE(ffprobe.waitForFinished(20000)) << "ffprobe is needed (scripts/install-deps)";
    EXPECT_EQ(ffprobe.exitCode(), 0) << ffprobe.readAllStandardError().constData();
    Probe result;
    for (const QByteArray& line : ffprobe.readAllStandardOutput().split('\n')) {
        if (line.startsWith("nb_read_frames="))
            result.frames = line.mid(15).toInt();
        else if (line.startsWith("duration="))
            result.duration = line.mid(9).toDouble();
        else if (line.startsWith("codec_name="))
            result.codec = QString::fromUtf8(line.mid(11));
    }
    return result;
}

} // namespace capturetest
