// Figures of the preview movie:
// - BM_PreviewRender: the render of 1 000 frames at 1280×720 into a new preview file (export
//   of the range, splice, flatten), beside the export engine's plain export of the same frames
//   with the same setting measured in the same run; "render_vs_export" is the render's time
//   over the export's (1.0: the preview costs nothing beyond the export).
// - BM_PlaybackDroppedFrames: four seconds played at 25 fps on the steady clock with the
//   10 ms tick, each shown picture decoded as the compositor's texture decodes it;
//   "dropped_frames" counts frames of the range the window never showed.
#include "DXPreviewMovie.h"

#include "FWTMovie.h"
#include "FWTMoviePreset.h"
#include "FWTMovieWindowDelegate.h"

#include "Bitmap.h"
#include "ExportSettingsFile.h"
#include "FrameRenderer.h"
#include "Image.h"
#include "MovieExporter.h"
#include "UserDefaults.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <set>
#include <thread>

namespace {

// One temporary directory, made on the first call and shared by both benchmarks and every project
// they create; QTemporaryDir removes it with its contents when the static is destroyed at exit.
QTemporaryDir& scratch() {
    static QTemporaryDir dir(QDir::tempPath() + "/fw-playback-bench-XXXXXX");
    return dir;
}

// A window delegate whose progress, alert, capture and save calls do nothing and that declines
// every newer document, so the movie never waits on a user.
class QuietWindow : public FWTMovieWindowDelegate {
public:
    void beginGroupedProgressMode(const QString&) override {}
    void setProgress(double, int, int) override {}
    void endGroupedProgressMode() override {}
    bool askUserIfOpenNewerFWTDocument(const QString&) override { return false; }
    void showAlert(const QString&, const QString&, const QString&) override {}
    void setupCaptureSource() override {}
    void updateCueVideoTextureView() override {}
    void saveDocument() override {}
};

// A 1280×720 project of `frames` frames: ten pictures, each held for a tenth of the movie.
struct Project {
    // Background rendering is switched off and the preview's folder and screen size are set before
    // the movie exists. Each of the ten pictures is inserted for frames / 10 frames (1000 gives
    // 100 each), so a count that is not a multiple of ten comes out short (105 gives 100).
    Project(int frames, unsigned rate, const QString& name) {
        platform::UserDefaults::standardUserDefaults().setBool(false, DXPreviewRenderingInBackgroundKey);
        DXPreviewMovie::setTemporaryFolder(scratch().path());
        DXPreviewMovie::setScreenSizeProvider([] { return QSize(1920, 1080); });
        movie.setWindowController(&window);
        const QVariantMap settings{{FWTDocumentSettingWidth, 1280u},
                                   {FWTDocumentSettingHeight, 720u},
                                   {FWTDocumentSettingFrameRate, rate},
                                   {FWTDocumentSettingPixelAspectRatio, 1.0},
                                   {FWTDocumentSettingStartTimeCode, QStringLiteral("00:00:00:00")}};
        // ok stays false when creation fails, and the loop below stops at the first failed insert,
        // so callers check ok before anything else.
        ok =
            movie.createQTMovieWithSettings(std::make_shared<FWTMoviePreset>(settings), scratch().filePath(name), false)
            == 0;
        for (int i = 0; i < 10 && ok; ++i) {
            imaging::Bitmap bitmap(1280, 720, imaging::PixelLayout::ARGB);
            // Each picture gets its own colour, and every channel stays within a byte: for i = 9
            // the colour is 180, 65, 150.
            bitmap.fill({uint8_t(20 * i), uint8_t(200 - 15 * i), uint8_t(60 + 10 * i), 255});
            ok = movie.insertFrame(imaging::Image::fromBitmap(std::move(bitmap)), 1.0, unsigned(frames / 10), false)
                 == 0;
        }
        // The movie and the preview point at each other; the destructor undoes this in reverse:
        // cleanup, unlink, close.
        preview.setStopMotionMovie(&movie);
        movie.setTheDXPreviewMovie(&preview);
    }
    ~Project() {
        preview.cleanup();
        movie.setTheDXPreviewMovie(nullptr);
        movie.closeDocument();
    }
    // Members are destroyed in reverse order, so the window, declared first, outlives the movie
    // that points to it.
    QuietWindow window;
    DXPreviewMovie preview;
    FWTMovie movie;
    bool ok = false;
};

void BM_PreviewRender(benchmark::State& state) {
    Project project(1000, 25, QStringLiteral("render.mov"));
    if (!project.ok) {
        state.SkipWithError("no project");
        return;
    }
    const auto file =
        moviekit::ExportSettingsFile::fromFile(QStringLiteral(FW_RESOURCES_DIR "/ExportSettings/Preview.qecs"));
    moviekit::ExportSetting setting = *file->settingForID(DXPreviewDefaultSettingID);
    setting.muxerOptions.insert(QStringLiteral("movie_timescale"), QStringLiteral("2500"));
    double renderSeconds = 0;
    double exportSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        // Marking everything dirty happens before the clock starts, so each iteration times a full
        // re-render and not the marking.
        project.preview.dirtyAll();
        clock.start();
        project.preview.forceRendering();
        renderSeconds += clock.nsecsElapsed() / 1e9;
        if (project.preview.lastRenderResult() != 0) {
            state.SkipWithError("render failed");
            return;
        }
        // The baseline: the same frames through the same setting, exported once.
        state.PauseTiming();
        std::unique_ptr<moviekit::Movie> copy = project.movie.createCloneMovie();
        moviekit::MovieExporter exporter(setting);
        clock.restart();
        const moviekit::ResultCode exported =
            exporter.exportMovie(*copy, scratch().filePath(QStringLiteral("plain.mov")), 0, 1000 * 100);
        exportSeconds += clock.nsecsElapsed() / 1e9;
        state.ResumeTiming();
        if (exported != 0) {
            state.SkipWithError("export failed");
            return;
        }
    }
    // The rate counts every rendered frame over all render time: two iterations taking 8 s in
    // total give 2000 / 8 = 250.
    state.counters["frames_per_s"] = benchmark::Counter(1000.0 * double(state.iterations()) / renderSeconds);
    // Values above 1.0 are the preview's cost beyond a plain export: 8 s of render against 6.4 s
    // of export gives 1.25.
    state.counters["render_vs_export"] = renderSeconds / exportSeconds;
}
BENCHMARK(BM_PreviewRender)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_PlaybackDroppedFrames(benchmark::State& state) {
    Project project(100, 25, QStringLiteral("play.mov"));
    // The preview is rendered once before timing, and a failed render skips the run rather than
    // playing a stale file.
    project.preview.dirtyAll();
    project.preview.forceRendering();
    if (!project.ok || project.preview.lastRenderResult() != 0) {
        state.SkipWithError("no preview");
        return;
    }
    // The factory returns an empty pointer, so playback runs with no audio output.
    project.preview.setAudioOutputFactory([] { return std::unique_ptr<platform::AudioOutput>(); });
    moviekit::FrameRenderer renderer;
    int64_t dropped = 0;
    int64_t shown = 0;
    for (auto _ : state) {
        // Rewinding to frame 1 makes each iteration play the range from its start.
        project.movie.setFrameView(1);
        project.preview.startPreviewMovie();
        std::set<int> frames;
        while (project.preview.isPreviewMovieRunning()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            project.preview.previewMovieTasking();
            // Only ticks that have a playback movie decode a picture; the result is discarded, and
            // DoNotOptimize keeps the decode from being dropped.
            if (moviekit::Movie* playback = project.preview.playBackMovie()) {
                moviekit::ResultCode error = 0;
                benchmark::DoNotOptimize(renderer.renderMovie(*playback, playback->currentTime(), QSize(1280, 720),
                                                              imaging::PixelLayout::BGRA, &error));
            }
            // A set counts each frame number once, however many ticks showed it.
            frames.insert(project.movie.frameView());
        }
        shown += int64_t(frames.size());
        // With 100 frames in the range, 97 distinct frames shown gives 3 dropped.
        dropped += 100 - int64_t(frames.size());
    }
    // Both counters are averages per iteration.
    state.counters["dropped_frames"] = double(dropped) / double(state.iterations());
    state.counters["shown_frames"] = double(shown) / double(state.iterations());
}
BENCHMARK(BM_PlaybackDroppedFrames)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
