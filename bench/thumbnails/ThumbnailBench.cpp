// Figures of the video-track thumbnails, on a project of 1 000 frames at 1280×720 (ten
// pictures, each shown for 100 frames):
// - BM_ThumbnailRenderThread: thumbnails per second through the capture track's render thread
//   (request, main-thread copy of the movie, render at 96×54 and 192×108, store, announcement
//   on the main thread), and the main thread's processor time per thumbnail. The render itself
//   on one thread with nothing else (BM_RenderThumbnailAlone) is the limit; the ratio to it
//   shows what the hand-overs cost; and how often the idle thread runs (it should not);
// - BM_RenderThumbnailAlone: one thumbnail rendered directly from a single-track copy;
// - BM_TimelineDrawingPass: the main-thread cost of one drawing pass of the timeline asking for
//   40 thumbnails inside a grouping bracket, with all 1 000 requests pending.
#include "FWTCaptureTrack.h"
#include "FWTMovie.h"
#include "FWTMoviePreset.h"
#include "FWTVideoTrack.h"

#include "Bitmap.h"
#include "Image.h"
#include "Movie.h"
#include "NotificationCenter.h"
#include "Track.h"
#include "UserDefaults.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <ctime>
#include <thread>

namespace {

QTemporaryDir& scratch() {
    static QTemporaryDir dir(QDir::tempPath() + "/fw-thumbnail-bench-XXXXXX");
    return dir;
}

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

imaging::Image picture(int width, int height, int n) {
    imaging::Bitmap bitmap(width, height, imaging::PixelLayout::ARGB);
    bitmap.fill({uint8_t(20 * n), uint8_t(255 - 20 * n), 90, 255});
    return imaging::Image::fromBitmap(std::move(bitmap));
}

// 1 000 frames at 1280×720 with thumbnails on: ten stored pictures, 100 frames each.
struct Project {
    Project() {
        platform::UserDefaults::standardUserDefaults().setBool(true, FWTDisplayThumbnailsDefaultKey);
        const auto preset = std::make_shared<FWTMoviePreset>(
            QVariantMap{{"Width", 1280}, {"Height", 720}, {"FrameRate", 25}, {"PixelAspectRatio", 1.0}});
        ok = movie.createQTMovieWithSettings(preset, scratch().path() + "/thumbnails.mov", false) == 0;
        for (int n = 0; ok && n < 10; ++n)
            ok = movie.insertFrame(picture(1280, 720, n), 1.0, 100, false) == 0;
        ok = ok && movie.frameCount() == 1000;
    }
    ~Project() { movie.closeDocument(); }
    FWTVideoTrack* track() { return movie.theCaptureTrack(); }
    void dropRequests() {
        track()->thumbnailRenderThread()->withTable([](FWTThumbnailTable& t) {
            while (t.hasRequests())
                t.takeNextRequest();
        });
    }

    FWTMovie movie;
    bool ok = false;
};

// Made on first use and ended before the application object goes (its tracks join their
// threads).
std::unique_ptr<Project> g_project;

Project& project() {
    if (!g_project)
        g_project = std::make_unique<Project>();
    return *g_project;
}

double g_aloneSecondsPerThumbnail = 0;

void BM_RenderThumbnailAlone(benchmark::State& state) {
    Project& p = project();
    if (!p.ok) {
        state.SkipWithError("no project");
        return;
    }
    const auto copy = p.movie.createCloneMovie();
    const moviekit::Track* track = copy->trackByID(p.track()->theTrack()->id());
    const QSizeF size = p.track()->thumbnailPixelSize();
    int index = 0;
    for (auto _ : state) {
        auto image = FWTThumbnailRenderThread::renderThumbnail(*copy, *track, index, 1, size, p.movie.getMovieNSRect());
        benchmark::DoNotOptimize(image);
        index = (index + 97) % 1000;
    }
    state.counters["thumbnails_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderThumbnailAlone)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

void BM_ThumbnailRenderThread(benchmark::State& state) {
    Project& p = project();
    if (!p.ok) {
        state.SkipWithError("no project");
        return;
    }
    const int perRound = int(state.range(0));
    // The render alone, for the ratio.
    {
        const auto copy = p.movie.createCloneMovie();
        const moviekit::Track* track = copy->trackByID(p.track()->theTrack()->id());
        const auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < 5; ++i)
            FWTThumbnailRenderThread::renderThumbnail(*copy, *track, i * 200, 1, p.track()->thumbnailPixelSize(),
                                                      p.movie.getMovieNSRect());
        g_aloneSecondsPerThumbnail =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / 5;
    }

    int arrived = 0;
    QEventLoop loop;
    auto observation = platform::NotificationCenter::defaultCenter().addObserverForName(
        FWTThumbnailRenderedNotification, p.track(), [&](const platform::Notification&) {
            if (++arrived >= perRound)
                loop.quit();
        });
    double mainSeconds = 0;
    double wallSeconds = 0;
    int rendered = 0;
    int round = 0;
    for (auto _ : state) {
        p.dropRequests();
        arrived = 0;
        // Fresh indexes each round, so that every request renders.
        const int first = (round++ * perRound) % (1000 - perRound);
        p.track()->createThumbnailsStarting(first, perRound);
        const double cpuBefore = threadCpuSeconds();
        const auto started = std::chrono::steady_clock::now();
        QTimer::singleShot(std::chrono::seconds(60), &loop, &QEventLoop::quit);
        loop.exec();
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        mainSeconds += threadCpuSeconds() - cpuBefore;
        rendered += arrived;
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
    if (rendered == 0) {
        state.SkipWithError("no thumbnail arrived");
        return;
    }
    // Idle: nothing pending. A thread that polled would pass through its loop 100 times a
    // second; one woken only for work stands still.
    p.dropRequests();
    FWTThumbnailRenderThread* thread = p.track()->thumbnailRenderThread();
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < settle)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const uint64_t passesBefore = thread->passes();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    state.counters["idle_passes_per_s"] = double(thread->passes() - passesBefore) / 0.5;

    const double perSecond = rendered / wallSeconds;
    state.counters["thumbnails_per_s"] = perSecond;
    state.counters["main_thread_ms_per_thumbnail"] = mainSeconds * 1000 / rendered;
    state.counters["render_alone_per_s"] = 1 / g_aloneSecondsPerThumbnail;
    state.counters["ratio_to_render_alone"] = perSecond * g_aloneSecondsPerThumbnail;
}
BENCHMARK(BM_ThumbnailRenderThread)->Arg(20)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_TimelineDrawingPass(benchmark::State& state) {
    Project& p = project();
    if (!p.ok) {
        state.SkipWithError("no project");
        return;
    }
    FWTVideoTrack* track = p.track();
    // Every thumbnail pending, and the thread paused so that the list stays full.
    track->doThreadCommand(FWTThumbnailRenderThread::Pause, true, 2.0f);
    track->thumbnailRenderThread()->withTable([](FWTThumbnailTable& t) { t.scheduleRange(0, 1000); });
    int start = 0;
    for (auto _ : state) {
        track->beginGrouping();
        for (int frame = start + 1; frame <= start + 40; ++frame)
            benchmark::DoNotOptimize(track->thumbnailAtFrame(frame, true));
        track->endGrouping();
        start = (start + 40) % 960;
    }
    track->doThreadCommand(FWTThumbnailRenderThread::Resume, false, 0);
    state.counters["lookups_per_s"] = benchmark::Counter(double(state.iterations()) * 40, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TimelineDrawingPass)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // The settings the project writes stay in the scratch folder, not in the user's.
    qputenv("XDG_CONFIG_HOME", (scratch().path() + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (scratch().path() + "/cache").toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_project.reset();
    return 0;
}
