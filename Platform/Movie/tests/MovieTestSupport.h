#pragma once

#include "ImageDescription.h"
#include "Movie.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// Small helpers shared by the movie toolbox tests.
namespace movietest {

// A width × height ARGB frame: a solid colour with a marker pixel pattern, so that frames of
// the same colour but different seeds differ.
QByteArray makeFrame(int width, int height, uint32_t argb, int seed = 0);

// MD5 (hex) of bytes, as ffmpeg's framemd5 prints it.
QString md5(const QByteArray& bytes);

// Adds one raw ARGB frame to the track's media and answers its media time.
moviekit::TimeValue addFrame(moviekit::Track* track, const QByteArray& pixels, int width, int height,
                             double pixelAspectRatio = 1.0);

// A video track with 'vide' media at the movie's time scale.
moviekit::Track* addVideoTrack(moviekit::Movie& movie, int width, int height);

// Runs a program; answers its standard output (empty and *ok false when it fails).
QByteArray runTool(const QString& program, const QStringList& arguments, bool* ok = nullptr);

// The MD5 of every shown frame of the file's first video stream, in order (ffmpeg framemd5).
QStringList frameMD5s(const QString& path, int videoStream = 0);

// Makes a fixture with the ffmpeg program (its arguments before the output path) in the
// artifacts folder; empty when ffmpeg fails.
QString ffmpegFixture(const QString& name, const QStringList& arguments);

// Every picture ffmpeg shows of the file's first video stream, in order, as packed ARGB
// (converted as the toolbox converts), with the shown time of each in seconds.
struct ShownFrame {
    double time = 0;
    QByteArray argb;
};
std::vector<ShownFrame> ffmpegShownFrames(const QString& path);

// A fresh path in the artifacts folder of the movie toolbox tests.
QString artifactPath(const QString& name);

// The whole file's bytes.
QByteArray readAll(const QString& path);
void writeAll(const QString& path, const QByteArray& bytes);

// Offsets of every occurrence of a four-character atom type in the bytes (type field, so the
// atom starts 4 bytes before).
std::vector<qsizetype> findAtoms(const QByteArray& bytes, const char* type);

} // namespace movietest
