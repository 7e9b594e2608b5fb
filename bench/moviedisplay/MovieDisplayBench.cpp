// Figures of the movie display:
// - milliseconds per movies-task tick of a 1920×1080 project at 25 fps with a background and a
//   foreground composite movie, stepping one frame per tick so that all three pictures (the
//   frame, the background and the foreground) are drawn each time. The physical limit beside
//   it: copying the three pictures' bytes with memcpy (counter memcpy_ms, ratio tick_vs_memcpy);
// - the cost of a tick with nothing to draw.
#include "FWTBufferTexture.h"
#include "FWTMovie.h"
#include "FWTMoviePreset.h"
#include "FWTMovieTrack.h"

#include "Bitmap.h"
#include "Image.h"
#include "ImageDescription.h"
#include "Media.h"
#include "Movie.h"
#include "Track.h"
#include "UndoManager.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

// Builds one shared 1920×1080, 25 fps project and times the ticks of its movies task. Project
// makes an FWTMovie with an undo manager, inserts eight drawn frames each in its own undo group,
// then adds a background and a foreground track, each imported from an eight-frame raw ARGB movie,
// and checks that the composite movies and all three textures exist. project() builds it once and
// both benchmarks use it. One benchmark steps a frame before each tick and counts the movie
// texture's draws, with a paused memcpy of three pictures beside it; the other clears the update
// flags and times ticks that find nothing flagged.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr unsigned kRate = 25;
constexpr int kFrames = 8;

QTemporaryDir& scratch() {
    static QTemporaryDir dir(QDir::tempPath() + "/fw-display-bench-XXXXXX");
    return dir;
}

// Each pixel takes four bytes in the order alpha, red, green, blue, so a 1920×1080 picture is
// 8,294,400 bytes.
QByteArray solidArgb(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    QByteArray bytes(width * height * 4, Qt::Uninitialized);
    for (int i = 0; i < width * height; ++i) {
        bytes[4 * i] = char(a);
        bytes[4 * i + 1] = char(r);
        bytes[4 * i + 2] = char(g);
        bytes[4 * i + 3] = char(b);
    }
    return bytes;
}

// A full-size raw picture movie whose colour changes every frame.
std::unique_ptr<moviekit::Movie> mediaMovie(uint8_t base, uint8_t alpha) {
    // At 2500 units a second, each 100-unit sample lasts 1/25 s, which matches kRate.
    const auto scale = moviekit::TimeScale(kRate * 100);
    auto movie = moviekit::Movie::newMovie(scale);
    moviekit::Track* track = movie->newTrack(QSizeF(kWidth, kHeight), 0);
    moviekit::Media* media = track->newMedia(moviekit::MediaType::Video, scale);
    const auto description = moviekit::ImageDescription::rawARGB(kWidth, kHeight).toSampleDescription();
    moviekit::TimeValue first = -1;
    for (int i = 0; i < kFrames; ++i) {
        moviekit::TimeValue at = 0;
        // The red value wraps in uint8_t, so with base 60 the eighth frame's red is 60 + 140 =
        // 200.
        media->addSample(solidArgb(kWidth, kHeight, uint8_t(base + 20 * i), 90, 40, alpha), 100, description, 0, &at);
        if (first < 0)
            first = at;
    }
    // One insert of kFrames * 100 units from the first sample's time covers the eight samples
    // added one after another, giving the track a single edit.
    track->insertMedia(0, first, kFrames * 100);
    return movie;
}

struct Project {
    Project() {
        // Event grouping is off, so each frame's insert is grouped only by the explicit begin and
        // end calls around it.
        undo.setGroupsByEvent(false);
        movie.setUndoManager(&undo);
        const auto preset = std::make_shared<FWTMoviePreset>(
            QVariantMap{{"Width", kWidth}, {"Height", kHeight}, {"FrameRate", kRate}, {"PixelAspectRatio", 1.0}});
        // ok stays false after any failed step, and each later step is skipped.
        ok = movie.createQTMovieWithSettings(preset, scratch().path() + "/display.mov", false) == 0;
        for (int i = 0; ok && i < kFrames; ++i) {
            imaging::Bitmap bitmap(kWidth, kHeight, imaging::PixelLayout::ARGB);
            bitmap.fill({uint8_t(30 * i), 120, 200, 255});
            undo.beginUndoGrouping();
            ok = movie.insertFrame(imaging::Image::fromBitmap(std::move(bitmap)), 1.0, 1, false) == 0;
            undo.endUndoGrouping();
        }
        // The background is opaque (alpha 255); the foreground is half transparent (alpha 128), so
        // the compositing has to blend it.
        ok = ok && addMedia(FWTMovieTrack::BackgroundLayer, 10, 255)
             && addMedia(FWTMovieTrack::ForegroundLayer, 60, 128);
        if (!ok)
            return;
        // The composite movies and their textures are built here, so the check below has to come
        // after this call.
        movie.updateBackgroundForegroundTracksMovies();
        ok = movie.backgroundTracksMovie() && movie.foregroundTracksMovie() && movie.movieDXTexture()->isTextureOk()
             && movie.backgroundTracksDXTexture()->isTextureOk() && movie.foregroundTracksDXTexture()->isTextureOk();
        // The movies-task timer runs with a window; the benchmark calls its tick itself.
        timer.setInterval(100);
    }
    ~Project() { movie.closeDocument(); }

    // The source movie is freed when this returns, so importFromMovie must be finished with it by
    // then; notifications are turned off before the import.
    bool addMedia(int layerType, uint8_t base, uint8_t alpha) {
        FWTMovieTrack* track = movie.createTrackForRole(FWTMovieTrack::CueVideoRole, moviekit::MediaType::Video, true);
        if (!track)
            return false;
        track->setTrackLayerType(layerType);
        track->setSendingNotificationAndUpdateShadowTracksEnabeld(false);
        auto source = mediaMovie(base, alpha);
        return track->importFromMovie(source.get(), false) == 0;
    }

    platform::UndoManager undo;
    FWTMovie movie;
    QTimer timer;
    bool ok = false;
};

// A function-local static is built on the first call only, so the second benchmark runs on the
// state the first one left behind.
Project& project() {
    static Project p;
    return p;
}

void BM_TickDrawingThreePictures(benchmark::State& state) {
    Project& p = project();
    if (!p.ok) {
        state.SkipWithError("no project");
        return;
    }
    // One 1080p ARGB picture is 8,294,400 bytes; the buffers hold three of them, one for the
    // frame, one for the background and one for the foreground.
    const size_t bytes = size_t(kWidth) * kHeight * 4;
    std::vector<char> from(bytes * 3, 1);
    std::vector<char> to(bytes * 3, 0);
    double copySeconds = 0;
    double tickSeconds = 0;
    int frame = 1;
    int drawn = 0;
    auto* movieTexture = static_cast<FWTBufferTexture*>(p.movie.movieDXTexture());
    for (auto _ : state) {
        // This cycles through 1 to 7 and never repeats the previous frame: 7 % 7 + 1 gives 1 and 1
        // % 7 + 1 gives 2. Each step therefore changes the position and flags pictures to draw.
        frame = frame % (kFrames - 1) + 1;
        // What stepping a frame does: position the movies and flag the three pictures.
        p.movie.movieGotoFrame(frame);
        // The change in drawCount across the tick counts only the draws that this tick made on the
        // movie texture.
        const int before = movieTexture->drawCount();
        const auto tick = std::chrono::steady_clock::now();
        p.movie.moviesTaskTimerFired(&p.timer);
        tickSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - tick).count();
        drawn += movieTexture->drawCount() - before;
        // Timing is paused so the memcpy stays out of the reported time; it is timed on its own
        // for the comparison.
        state.PauseTiming();
        const auto t0 = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::DoNotOptimize(to.data());
        copySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.ResumeTiming();
    }
    // Every tick should add exactly one draw; a total that differs marks the run as failed instead
    // of reporting its figures.
    if (drawn != int(state.iterations()))
        state.SkipWithError("a tick did not draw the frame's picture");
    // kAvgIterations divides the total by the iteration count, which gives milliseconds of copying
    // per tick.
    state.counters["memcpy_ms"] = benchmark::Counter(copySeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["tick_vs_memcpy"] = copySeconds > 0 ? tickSeconds / copySeconds : 0;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes) * 3);
}
BENCHMARK(BM_TickDrawingThreePictures)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_TickWithNothingToDraw(benchmark::State& state) {
    Project& p = project();
    if (!p.ok) {
        state.SkipWithError("no project");
        return;
    }
    // One draw followed by clearing the flags leaves nothing pending, so every tick in the loop
    // finds no work.
    p.movie.updateMovieDisplay();
    p.movie.clearNeedsUpdateFlags();
    for (auto _ : state)
        p.movie.moviesTaskTimerFired(&p.timer);
}
BENCHMARK(BM_TickWithNothingToDraw)->Unit(benchmark::kNanosecond);

} // namespace
