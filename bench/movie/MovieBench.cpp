// Figures of the movie toolbox:
// - capturing 1920×1080 raw frames (AddMediaSample + InsertMediaIntoTrack into a movie file)
//   beside the same bytes appended with plain write(), the disk's own limit;
// - the cost of one undo point (an edit state, then the capture's insert) with 10, 1 000 and
//   10 000 frames present: it must not grow with the frame count;
// - opening and saving a movie of 10 000 frames, each its own edit; the open beside
//   libavformat's open of the same file, in the same run;
// - rendering every picture of an H.264 file with B-frames in order, beside the ffmpeg
//   program's decode of the same file to the same pixels.
#include "FrameRenderer.h"
#include "ImageDescription.h"
#include "Movie.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using namespace moviekit;

namespace {

QTemporaryDir& scratch() {
    static QTemporaryDir dir(QDir::tempPath() + "/fw-movie-bench-XXXXXX");
    return dir;
}

SampleDescription rawDescription(int width, int height) {
    return ImageDescription::rawARGB(uint16_t(width), uint16_t(height)).toSampleDescription();
}

// A movie file of `frames` small frames, each inserted before the ones already there, so
// that no edit continues its neighbour and the file keeps one edit per frame: the worst a
// long session of inserts and deletes leaves a project in.
QString makeLongMovie(int frames) {
    const QString path = scratch().path() + QStringLiteral("/long-%1.mov").arg(frames);
    if (QFile::exists(path)) {
        return path;
    }
    ResultCode rc = Result::NoError;
    std::unique_ptr<Movie> movie = Movie::createFile(path, &rc);
    movie->setTimeScale(2500);
    Track* track = movie->newTrack(QSizeF(16, 16), 0);
    Media* media = track->newMedia(MediaType::Video, 2500);
    QByteArray pixels(16 * 16 * 4, '\x40');
    const SampleDescription description = rawDescription(16, 16);
    for (int i = 0; i < frames; ++i) {
        pixels[0] = char(i);
        TimeValue t = 0;
        media->addSample(pixels, 100, description, 0, &t);
        track->insertMedia(0, t, 100);
    }
    movie->save();
    return path;
}

// Our time per iteration beside the baseline's, measured in the same run, and their ratio.
void reportBeside(benchmark::State& state, double oursSeconds, const std::string& baseline, double baselineSeconds) {
    const double n = double(std::max<int64_t>(1, state.iterations()));
    state.counters["ours_ms"] = oursSeconds / n * 1e3;
    state.counters[baseline + "_ms"] = baselineSeconds / n * 1e3;
    state.counters["ratio_to_" + baseline] = baselineSeconds > 0 ? oursSeconds / baselineSeconds : 0;
}

// Our capture rate beside plain write()'s, measured in the same run: the reported time is
// ours, the counters give both rates and their ratio.
void BM_Capture1080pAgainstWrite(benchmark::State& state) {
    constexpr int kWidth = 1920;
    constexpr int kHeight = 1080;
    const QString path = scratch().path() + "/capture-ratio.mov";
    const QString plainPath = scratch().path() + "/plain-ratio.raw";
    ResultCode rc = Result::NoError;
    std::unique_ptr<Movie> movie = Movie::createFile(path, &rc);
    Track* track = movie->newTrack(QSizeF(kWidth, kHeight), 0);
    Media* media = track->newMedia(MediaType::Video, 600);
    const SampleDescription description = rawDescription(kWidth, kHeight);
    QByteArray pixels(kWidth * kHeight * 4, '\x33');
    const int plain = ::open(QFile::encodeName(plainPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    double oursSeconds = 0;
    double plainSeconds = 0;
    off_t plainOffset = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        TimeValue t = 0;
        media->addSample(pixels, 100, description, 0, &t);
        track->insertMedia(-1, t, 100);
        const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        oursSeconds += ours;
        start = std::chrono::steady_clock::now();
        const ssize_t written = ::pwrite(plain, pixels.constData(), size_t(pixels.size()), plainOffset);
        plainOffset += written > 0 ? written : 0;
        plainSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(ours);
    }
    ::close(plain);
    const double frames = double(state.iterations());
    state.counters["frames_per_s"] = frames / oursSeconds;
    state.counters["write_frames_per_s"] = frames / plainSeconds;
    state.counters["ratio_to_write"] = plainSeconds / oursSeconds;
    state.SetBytesProcessed(state.iterations() * pixels.size());
    movie.reset();
    QFile::remove(path);
    QFile::remove(plainPath);
}
BENCHMARK(BM_Capture1080pAgainstWrite)->Iterations(120)->UseManualTime()->Unit(benchmark::kMillisecond);

// One undo point of a capture: the edit state kept for undo, then the insert of the frame.
void BM_UndoPointCost(benchmark::State& state) {
    const int present = int(state.range(0));
    std::unique_ptr<Movie> movie = Movie::newMovie(2500);
    Track* track = movie->newTrack(QSizeF(16, 16), 0);
    Media* media = track->newMedia(MediaType::Video, 2500);
    const QByteArray pixels(16 * 16 * 4, '\x10');
    TimeValue sample = 0;
    media->addSample(pixels, 100, rawDescription(16, 16), 0, &sample);
    for (int i = 0; i < present; ++i) {
        track->insertMedia(TimeValue((i * 7919) % (i + 1)) * 100, sample, 100);
    }
    std::vector<TrackEditState> undo;
    undo.reserve(1 << 16);
    const TrackEditState base = track->newEditState();
    for (auto _ : state) {
        undo.push_back(track->newEditState());
        track->insertMedia(TimeValue(present / 2) * 100, sample, 100);
        if (undo.size() == 1000) {
            // Keep the frame count where it was measured.
            state.PauseTiming();
            undo.clear();
            track->useEditState(base);
            state.ResumeTiming();
        }
    }
    state.counters["frames_present"] = present;
}
BENCHMARK(BM_UndoPointCost)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_Open10000FrameMovie(benchmark::State& state) {
    const QString path = makeLongMovie(10000);
    const QByteArray name = QFile::encodeName(path);
    double oursSeconds = 0;
    double theirsSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ResultCode rc = Result::NoError;
        std::unique_ptr<Movie> movie = Movie::openFile(path, Movie::Permission::ReadOnly, &rc);
        benchmark::DoNotOptimize(movie.get());
        const auto opened = std::chrono::steady_clock::now();
        if (!movie || movie->track(1)->editList().count() != 10000) {
            state.SkipWithError("movie did not open whole");
            break;
        }
        movie.reset();
        // libavformat reads the same movie atom, sample table and edit list.
        const auto theirsStart = std::chrono::steady_clock::now();
        AVFormatContext* context = nullptr;
        const int err = avformat_open_input(&context, name.constData(), nullptr, nullptr);
        const auto theirsEnd = std::chrono::steady_clock::now();
        avformat_close_input(&context);
        if (err < 0) {
            state.SkipWithError("libavformat could not open the movie");
            break;
        }
        oursSeconds += std::chrono::duration<double>(opened - start).count();
        theirsSeconds += std::chrono::duration<double>(theirsEnd - theirsStart).count();
        state.SetIterationTime(std::chrono::duration<double>(opened - start).count());
    }
    // The bar: at most 1.
    reportBeside(state, oursSeconds, "libavformat", theirsSeconds);
}
BENCHMARK(BM_Open10000FrameMovie)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Save10000FrameMovie(benchmark::State& state) {
    const QString path = scratch().path() + "/save-10000.mov";
    QFile::remove(path);
    QFile::copy(makeLongMovie(10000), path);
    ResultCode rc = Result::NoError;
    std::unique_ptr<Movie> movie = Movie::openFile(path, Movie::Permission::ReadWrite, &rc);
    for (auto _ : state) {
        movie->track(1)->insertMedia(0, 0, 100);
        if (movie->save() != Result::NoError) {
            state.SkipWithError("save failed");
        }
    }
}
BENCHMARK(BM_Save10000FrameMovie)->Iterations(30)->Unit(benchmark::kMillisecond);

// 640×360, 10 seconds at 25 pictures a second, a sync sample every 250 (x264's default).
QString longGopMovie() {
    const QString path = scratch().path() + "/long-gop.mov";
    if (!QFile::exists(path)) {
        QProcess::execute("ffmpeg",
                          {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=10",
                           "-c:v", "libx264", "-pix_fmt", "yuv420p", path});
    }
    return path;
}

void BM_RenderLongGopMovieInOrder(benchmark::State& state) {
    const QString path = longGopMovie();
    ResultCode rc = Result::NoError;
    std::unique_ptr<Movie> movie = Movie::openFile(path, Movie::Permission::ReadOnly, &rc);
    if (!movie) {
        state.SkipWithError("no H.264 movie (is ffmpeg with libx264 installed?)");
        return;
    }
    const int pictures = 250;
    const TimeValue step = movie->timeScale() / 25;
    double oursSeconds = 0;
    double ffmpegSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        FrameRenderer renderer;
        for (int i = 0; i < pictures; ++i) {
            const imaging::Bitmap picture =
                renderer.renderMovie(*movie, i * step + step / 2, {}, imaging::PixelLayout::ARGB, &rc);
            benchmark::DoNotOptimize(picture.data());
        }
        const auto rendered = std::chrono::steady_clock::now();
        // The same pictures, decoded and converted by the ffmpeg program (its start included).
        QProcess::execute("ffmpeg", {"-v", "error", "-threads", "8", "-i", path, "-sws_flags",
                                     "bicubic+accurate_rnd+full_chroma_int", "-pix_fmt", "argb", "-f", "null", "-"});
        const auto decoded = std::chrono::steady_clock::now();
        oursSeconds += std::chrono::duration<double>(rendered - start).count();
        ffmpegSeconds += std::chrono::duration<double>(decoded - rendered).count();
        state.SetIterationTime(std::chrono::duration<double>(rendered - start).count());
    }
    reportBeside(state, oursSeconds, "ffmpeg", ffmpegSeconds);
}
BENCHMARK(BM_RenderLongGopMovieInOrder)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
