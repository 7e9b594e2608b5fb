// Figures of the movie model:
// - milliseconds per FWTMovie::insertFrame (fit to the frame, render, undo point, store, insert)
//   at 640×480, 1280×720 and 1920×1080 with 10, 1 000 and 10 000 frames present: the cost must
//   not grow with the frame count. Each run also times the plain append of the same bytes
//   with write(), the disk's own limit, and reports the ratio;
// - saving a project of 10 000 frames;
// - the heap memory and time of 1 000 undo steps over a project of 10 000 frames, and the heap
//   each captured frame keeps for undo, each beside the same on a 10-frame project.
#include "FWTCaptureTrack.h"
#include "FWTMovie.h"
#include "FWTMoviePreset.h"

#include "Bitmap.h"
#include "Image.h"
#include "Movie.h"
#include "Track.h"
#include "UndoManager.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace {

QTemporaryDir& scratch() {
    static QTemporaryDir dir(QDir::tempPath() + "/fw-model-bench-XXXXXX");
    return dir;
}

std::shared_ptr<FWTMoviePreset> preset(int width, int height) {
    return std::make_shared<FWTMoviePreset>(
        QVariantMap{{"Width", width}, {"Height", height}, {"FrameRate", 12}, {"PixelAspectRatio", 1.0}});
}

imaging::Image picture(int width, int height, uint8_t shade) {
    imaging::Bitmap bitmap(width, height, imaging::PixelLayout::ARGB);
    bitmap.fill({shade, uint8_t(255 - shade), 90, 255});
    return imaging::Image::fromBitmap(std::move(bitmap));
}

// A project with `present` frames already there (one stored sample, shown `present` times, so
// that setting up 10 000 frames does not write 10 000 pictures), and an undo manager.
struct Project {
    Project(int width, int height, int present, const QString& name) {
        undo.setGroupsByEvent(false);
        movie.setUndoManager(&undo);
        path = scratch().path() + "/" + name;
        ok = movie.createQTMovieWithSettings(preset(width, height), path, false) == 0;
        undo.beginUndoGrouping();
        ok = ok && movie.insertFrame(picture(width, height, 1), 1.0, unsigned(present), false) == 0;
        undo.endUndoGrouping();
    }
    ~Project() { movie.closeDocument(); }
    bool captureOne(const imaging::Image& image) {
        undo.beginUndoGrouping();
        const bool stored = movie.insertFrame(image, 1.0, 1, false) == 0;
        undo.endUndoGrouping();
        return stored;
    }
    platform::UndoManager undo;
    FWTMovie movie;
    QString path;
    bool ok = false;
};

void BM_InsertFrame(benchmark::State& state) {
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    const int present = int(state.range(2));
    Project project(width, height, present, QStringLiteral("insert-%1-%2.mov").arg(width).arg(present));
    if (!project.ok) {
        state.SkipWithError("no project");
        return;
    }
    const imaging::Image image = picture(width, height, 77);
    const QByteArray bytes(width * height * 4, '\x33');
    const QString plainPath = scratch().path() + "/plain.bin";
    const int fd = ::open(QFile::encodeName(plainPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    double plainSeconds = 0;
    for (auto _ : state) {
        if (!project.captureOne(image))
            state.SkipWithError("capture failed");
        state.PauseTiming();
        const auto t0 = std::chrono::steady_clock::now();
        if (::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
            state.SkipWithError("write failed");
        plainSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.ResumeTiming();
    }
    ::close(fd);
    QFile::remove(plainPath);
    state.counters["frames_present"] = present;
    state.counters["plain_write_ms"] = benchmark::Counter(plainSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
BENCHMARK(BM_InsertFrame)
    ->ArgsProduct({{640}, {480}, {10, 1000, 10000}})
    ->Args({1280, 720, 10})
    ->Args({1280, 720, 1000})
    ->Args({1280, 720, 10000})
    ->Args({1920, 1080, 10})
    ->Args({1920, 1080, 1000})
    ->Args({1920, 1080, 10000})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// A 10 000-frame project whose frames are each their own edit (inserted at the front), so the
// movie atom holds a long edit list: what Save writes after a long session.
void BM_SaveTenThousandFrames(benchmark::State& state) {
    Project project(32, 24, 1, QStringLiteral("save.mov"));
    if (!project.ok) {
        state.SkipWithError("no project");
        return;
    }
    FWTMovie& movie = project.movie;
    moviekit::Track* track = movie.videoTrack();
    moviekit::TimeValue sample = 0;
    track->mediaTimeAt(0, &sample);
    for (int i = 0; i < 9999; ++i)
        track->insertMedia(i % 2 ? 0 : track->duration(), sample, 100);
    for (auto _ : state) {
        if (movie.updateMovieStorage() != 0)
            state.SkipWithError("save failed");
    }
    state.counters["frames"] = double(track->duration() / 100);
    state.counters["file_MiB"] = double(QFile(project.path).size()) / (1 << 20);
}
BENCHMARK(BM_SaveTenThousandFrames)->Unit(benchmark::kMillisecond)->Iterations(10);

// Bytes the heap has handed out and not taken back.
size_t heapInUse() { return mallinfo2().uordblks; }

// 1 000 undo points over a project of `frames` frames; the time per step and the heap the
// steps hold.
struct UndoFigures {
    double secondsPerStep = 0;
    double heapBytes = 0;
};

UndoFigures thousandUndoSteps(Project& project) {
    project.undo.removeAllActions();
    const size_t before = heapInUse();
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000; ++i) {
        project.undo.beginUndoGrouping();
        project.movie.createNewUndoPoint();
        project.undo.endUndoGrouping();
    }
    UndoFigures figures;
    figures.secondsPerStep = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / 1000;
    figures.heapBytes = double(heapInUse()) - double(before);
    return figures;
}

// An undo point must cost the same whatever the project's length: the figures at 10 000
// frames are set beside those of a 10-frame project measured in the same run.
void BM_ThousandUndoSteps(benchmark::State& state) {
    const int frames = int(state.range(0));
    Project baseline(32, 24, 10, QStringLiteral("undo-baseline.mov"));
    Project project(32, 24, frames, QStringLiteral("undo.mov"));
    if (!project.ok || !baseline.ok) {
        state.SkipWithError("no project");
        return;
    }
    UndoFigures ours, theirs;
    for (auto _ : state) {
        state.PauseTiming();
        theirs = thousandUndoSteps(baseline);
        baseline.undo.removeAllActions();
        state.ResumeTiming();
        ours = thousandUndoSteps(project);
    }
    state.counters["frames"] = frames;
    state.counters["heap_KiB_per_1000_steps"] = ours.heapBytes / 1024;
    state.counters["us_per_step"] = ours.secondsPerStep * 1e6;
    state.counters["baseline_10_frames_heap_KiB"] = theirs.heapBytes / 1024;
    state.counters["baseline_10_frames_us_per_step"] = theirs.secondsPerStep * 1e6;
    state.counters["heap_ratio_to_baseline"] = theirs.heapBytes > 0 ? ours.heapBytes / theirs.heapBytes : 0;
    state.counters["time_ratio_to_baseline"] =
        theirs.secondsPerStep > 0 ? ours.secondsPerStep / theirs.secondsPerStep : 0;
}
BENCHMARK(BM_ThousandUndoSteps)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// What a long recording keeps on the heap: 200 captured frames (each with its undo point) on a
// project of `frames` frames, per frame, beside the same on a 10-frame project. The undo points
// hold what each edit changed, so the cost per frame must not grow with the project.
void BM_UndoHeapPerCapture(benchmark::State& state) {
    const int frames = int(state.range(0));
    constexpr int captures = 200;
    Project baseline(32, 24, 10, QStringLiteral("capture-baseline.mov"));
    Project project(32, 24, frames, QStringLiteral("capture.mov"));
    if (!project.ok || !baseline.ok) {
        state.SkipWithError("no project");
        return;
    }
    const imaging::Image image = picture(32, 24, 99);
    const auto heapPerCapture = [&](Project& p) {
        p.undo.removeAllActions();
        const size_t before = heapInUse();
        for (int i = 0; i < captures; ++i)
            if (!p.captureOne(image))
                state.SkipWithError("capture failed");
        return (double(heapInUse()) - double(before)) / captures;
    };
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        theirs = heapPerCapture(baseline);
        state.ResumeTiming();
        ours = heapPerCapture(project);
    }
    state.counters["frames"] = frames;
    state.counters["heap_KiB_per_capture"] = ours / 1024;
    state.counters["baseline_10_frames_heap_KiB_per_capture"] = theirs / 1024;
    state.counters["heap_ratio_to_baseline"] = theirs > 0 ? ours / theirs : 0;
}
BENCHMARK(BM_UndoHeapPerCapture)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
