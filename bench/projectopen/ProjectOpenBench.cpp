// Opening a long project: 10 000 frames of 1920×1080, each its own stored picture, as the
// program opens a project file (movie atom, project settings, tracks, thumbnails set up, the
// play head at the end), beside libavformat opening the same file in the same run
// (avformat_open_input + avformat_find_stream_info); and the resident memory after the open,
// which must stay under 300 MB (the frames' 83 GB are never all in memory).
//
// The project is made once by the program's own writer (FWTMovie::insertFrame, then the
// in-place save) in a child process and kept in <build>/bench-data/. Each frame's bytes are
// turned into holes in the file as soon as they are written, so the file keeps its layout and
// its 83 GB length but hardly any disk blocks; its frames read back as transparent black.
#include "FWTCaptureTrack.h"
#include "FWTMovie.h"
#include "FWTMoviePreset.h"

#include "Bitmap.h"
#include "Image.h"
#include "Media.h"
#include "Movie.h"
#include "Track.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
}

#include <chrono>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kFrames = 10000;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

double residentMiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

QString projectPath() {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../bench-data");
    QDir().mkpath(folder);
    return QDir(folder).absoluteFilePath(QStringLiteral("long-project-10000-1080p.mov"));
}

// Writes the project at `path` (in a child process, so that this one's memory is not touched).
int writeProject(const QString& path) {
    const QString partial = path + QStringLiteral(".partial");
    QFile::remove(partial);
    FWTMovie movie;
    if (movie.createQTMovieWithSettings(
            std::make_shared<FWTMoviePreset>(QVariantMap{{FWTDocumentSettingWidth, kWidth},
                                                         {FWTDocumentSettingHeight, kHeight},
                                                         {FWTDocumentSettingFrameRate, 25},
                                                         {FWTDocumentSettingPixelAspectRatio, 1.0}}),
            partial, false)
        != 0)
        return 1;
    const int fd = ::open(QFile::encodeName(partial).constData(), O_WRONLY);
    const off_t page = ::sysconf(_SC_PAGESIZE);
    const moviekit::Media* media = movie.theCaptureTrack()->theTrack()->media();
    for (int i = 0; i < kFrames; ++i) {
        imaging::Bitmap bitmap(kWidth, kHeight, imaging::PixelLayout::ARGB);
        bitmap.fill({255, uint8_t(i), uint8_t(i >> 8), 90});
        if (movie.insertFrame(imaging::Image::fromBitmap(std::move(bitmap)), 1.0, 1, false) != 0)
            return 2;
        moviekit::SampleInfo info;
        if (!media->sampleInfo(media->sampleCount() - 1, &info))
            return 3;
        const off_t first = (info.offset + page - 1) / page * page;
        const off_t end = (info.offset + info.size) / page * page;
        if (end > first && ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, first, end - first) != 0)
            return 4;
    }
    ::close(fd);
    if (movie.updateMovieStorage() != 0 || movie.frameCount() != kFrames)
        return 5;
    movie.closeDocument();
    return std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData()) == 0 ? 0 : 6;
}

bool ensureProject(const QString& path) {
    if (QFile::exists(path))
        return true;
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(writeProject(path));
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0
           && QFile::exists(path);
}

void BM_OpenLongProject(benchmark::State& state) {
    const QString path = projectPath();
    if (!ensureProject(path)) {
        state.SkipWithError("the project could not be written");
        return;
    }
    const QByteArray name = QFile::encodeName(path);
    const double residentBefore = residentMiB();
    double residentOpen = 0;
    double oursSeconds = 0;
    double theirsSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto movie = std::make_unique<FWTMovie>();
        const int16_t error = movie->openDocumentAtFilePath(path);
        const auto opened = std::chrono::steady_clock::now();
        if (error != 0 || movie->frameCount() != kFrames || movie->movieWidth() != kWidth) {
            state.SkipWithError("the project did not open whole");
            break;
        }
        residentOpen = std::max(residentOpen, residentMiB());
        movie->closeDocument();
        movie.reset();

        const auto theirsStart = std::chrono::steady_clock::now();
        AVFormatContext* context = nullptr;
        int err = avformat_open_input(&context, name.constData(), nullptr, nullptr);
        if (err >= 0)
            err = avformat_find_stream_info(context, nullptr);
        const auto theirsEnd = std::chrono::steady_clock::now();
        const bool whole = err >= 0 && context->nb_streams > 0;
        avformat_close_input(&context);
        if (!whole) {
            state.SkipWithError("libavformat could not open the project");
            break;
        }
        oursSeconds += std::chrono::duration<double>(opened - start).count();
        theirsSeconds += std::chrono::duration<double>(theirsEnd - theirsStart).count();
        state.SetIterationTime(std::chrono::duration<double>(opened - start).count());
    }
    const double n = double(std::max<int64_t>(1, state.iterations()));
    state.counters["ours_ms"] = oursSeconds / n * 1e3;
    state.counters["libavformat_ms"] = theirsSeconds / n * 1e3;
    // The target: at most 1.
    state.counters["ratio_to_libavformat"] = theirsSeconds > 0 ? oursSeconds / theirsSeconds : 0;
    state.counters["resident_before_MiB"] = residentBefore;
    // The target: under 300 MB.
    state.counters["resident_open_MiB"] = residentOpen;
    state.counters["frames"] = kFrames;
}
BENCHMARK(BM_OpenLongProject)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
