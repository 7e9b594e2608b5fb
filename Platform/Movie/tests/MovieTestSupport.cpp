/*
 * Support code for the movie toolbox tests: it builds raw ARGB frames and video tracks, runs
 * ffmpeg and ffprobe as outside programs and parses what they print, and reads, writes and
 * searches files in the test artifacts folder. runTool is the path every external call takes: it
 * returns standard output only on a clean zero exit and an empty result otherwise, so helpers
 * built on it return empty lists or paths when a tool fails. artifactPath deletes any file already
 * at the path, so each test writes fresh.
 */
#include "MovieTestSupport.h"

#include "TestEnvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>

using namespace moviekit;

namespace movietest {

QByteArray makeFrame(int width, int height, uint32_t argb, int seed) {
    // Four bytes per pixel, in the argb word's order from its most significant byte: alpha, red,
    // green, blue.
    QByteArray pixels(width * height * 4, Qt::Uninitialized);
    auto* p = reinterpret_cast<uint8_t*>(pixels.data());
    for (int i = 0; i < width * height; ++i) {
        p[i * 4 + 0] = uint8_t(argb >> 24);
        p[i * 4 + 1] = uint8_t(argb >> 16);
        p[i * 4 + 2] = uint8_t(argb >> 8);
        p[i * 4 + 3] = uint8_t(argb);
    }
    // A diagonal of marker pixels whose colour depends on the seed.
    for (int i = 0; i < std::min(width, height); ++i) {
        // Pixel (i, i); its red and green bytes wrap modulo 256, e.g. seed 3 gives green 273 mod
        // 256 = 17.
        uint8_t* px = p + (i * width + i) * 4;
        px[1] = uint8_t(seed * 37 + i);
        px[2] = uint8_t(seed * 91);
    }
    return pixels;
}

QString md5(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

TimeValue addFrame(Track* track, const QByteArray& pixels, int width, int height, double pixelAspectRatio) {
    ImageDescription d = ImageDescription::rawARGB(uint16_t(width), uint16_t(height));
    // Only a ratio other than 1.0 is recorded; it is truncated to thousandths, so 1.0926 becomes
    // 1092/1000.
    if (pixelAspectRatio != 1.0) {
        d.setPixelAspectRatio(uint32_t(pixelAspectRatio * 1000), 1000);
    }
    TimeValue time = -1;
    // Each frame gets duration 100; the media time is returned, or -1 if adding fails.
    const ResultCode rc = track->media()->addSample(pixels, 100, d.toSampleDescription(), 0, &time);
    return rc == Result::NoError ? time : -1;
}

Track* addVideoTrack(Movie& movie, int width, int height) {
    Track* track = movie.newTrack(QSizeF(width, height), 0.0);
    // Media at the movie's time scale, so a media duration of 100 spans 100 movie units.
    track->newMedia(MediaType::Video, movie.timeScale());
    return track;
}

QByteArray runTool(const QString& program, const QStringList& arguments, bool* ok) {
    QProcess process;
    process.start(program, arguments);
    // Waits up to 60 s; a timeout, crash or nonzero exit all count as failure.
    const bool finished = process.waitForFinished(60000);
    const bool good = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (ok) {
        *ok = good;
    }
    return good ? process.readAllStandardOutput() : QByteArray();
}

QStringList frameMD5s(const QString& path, int videoStream) {
    const QByteArray out =
        runTool(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-map", QStringLiteral("0:v:%1").arg(videoStream),
                                           "-pix_fmt", "argb", "-f", "framemd5", "-"});
    QStringList hashes;
    for (const QByteArray& line : out.split('\n')) {
        // Skips framemd5 header lines and blank lines; the hash is the last comma-separated field
        // of each frame line.
        if (line.startsWith('#') || line.trimmed().isEmpty()) {
            continue;
        }
        hashes.append(QString::fromLatin1(line.split(',').last().trimmed()));
    }
    return hashes;
}

QString ffmpegFixture(const QString& name, const QStringList& arguments) {
    const QString path = artifactPath(name);
    bool ok = false;
    // -y lets ffmpeg overwrite, and the output path is always the last argument.
    runTool(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + arguments + QStringList{path}, &ok);
    return ok ? path : QString();
}

std::vector<ShownFrame> ffmpegShownFrames(const QString& path) {
    const QList<QByteArray> times =
        runTool(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                            "frame=pts_time,width,height", "-of", "csv=p=0", path})
            .split('\n');
    // Passthrough: every decoded picture once, none repeated or dropped to fit a rate.
    const QByteArray pixels = runTool(
        QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-map", "0:v:0", "-fps_mode", "passthrough", "-sws_flags",
                                   "bicubic+accurate_rnd+full_chroma_int", "-pix_fmt", "argb", "-f", "rawvideo", "-"});
    std::vector<ShownFrame> frames;
    qsizetype at = 0;
    for (const QByteArray& line : times) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        // Skips lines with fewer than three fields, such as the trailing empty line.
        if (fields.size() < 3) {
            continue;
        }
        // ffprobe prints its fields in its own order: time, width, height.
        const qsizetype size = fields[1].toLongLong() * fields[2].toLongLong() * 4;
        ShownFrame frame;
        frame.time = fields[0].toDouble();
        frame.argb = pixels.mid(at, size);
        at += size;
        frames.push_back(frame);
    }
    // The frame sizes from ffprobe must add up to exactly the bytes ffmpeg produced.
    if (at != pixels.size()) {
        return {}; // the two programs disagree: no answer rather than a wrong one
    }
    return frames;
}

QString artifactPath(const QString& name) {
    const QString path = platform::testing::artifactsDir(QStringLiteral("movie")) + "/" + name;
    // Removing the file means callers always start from a path with no file behind it.
    QFile::remove(path);
    return path;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

std::vector<qsizetype> findAtoms(const QByteArray& bytes, const char* type) {
    std::vector<qsizetype> found;
    // Restarts one byte past each match, so overlapping matches and matches inside payload data
    // are also reported.
    for (qsizetype at = bytes.indexOf(type); at >= 0; at = bytes.indexOf(type, at + 1)) {
        found.push_back(at);
    }
    return found;
}

} // namespace movietest
