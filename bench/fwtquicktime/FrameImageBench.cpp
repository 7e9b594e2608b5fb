// frameImageAtTime at thumbnail size (96 pixels wide, aspect kept) and at full size for
// 720×576 and 1920×1080 raw movies of 10 frames; "vs_renderer" is the helper's rate as a
// fraction of the plain renderer drawing the same frames into a reused renderer.
#include "DXUQuickTimeMovie.h"

#include "FrameRenderer.h"
#include "ImageDescription.h"
#include "Movie.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

using namespace moviekit;

namespace {

// Each of the ten frames lasts 60 units at the movie's timescale of 600, which is 0.1 s, so the
// movie runs for 1 s.
constexpr int kFrames = 10;

// Builds a single-track video movie of kFrames raw ARGB samples, each 60 units long, placed one
// after another.
std::unique_ptr<Movie> makeMovie(int width, int height) {
    std::unique_ptr<Movie> movie = Movie::newMovie(600);
    Track* track = movie->newTrack(QSizeF(width, height), 0);
    track->newMedia(MediaType::Video, 600);
    const SampleDescription description =
        ImageDescription::rawARGB(uint16_t(width), uint16_t(height)).toSampleDescription();
    // One buffer serves every frame: the loops below write every byte of it before each addSample.
    QByteArray pixels(width * height * 4, Qt::Uninitialized);
    for (int i = 0; i < kFrames; ++i) {
        for (int p = 0; p < width * height; ++p) {
            pixels[4 * p] = char(0xFF);
            // Byte 0 is alpha, held at 0xFF. The next byte changes with the column and the frame:
            // column 0 of frame 1 gets 7, so consecutive frames differ. The third follows the row,
            // and the last changes with the frame only.
            pixels[4 * p + 1] = char((p % width + i * 7) & 0xFF);
            pixels[4 * p + 2] = char((p / width) & 0xFF);
            pixels[4 * p + 3] = char((i * 13) & 0xFF);
        }
        TimeValue t = 0;
        // t receives the media time at which the sample was stored, and insertMedia then puts
        // those 60 units into the track.
        track->media()->addSample(pixels, 60, description, 0, &t);
        track->insertMedia(-1, t, 60);
    }
    return movie;
}

void BM_FrameImage(benchmark::State& state) {
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    const bool thumbnail = state.range(2) != 0;
    const std::unique_ptr<Movie> movie = makeMovie(width, height);
    // A thumbnail keeps the aspect ratio by flooring the height: 720×576 gives floor(76.8) = 76,
    // and 1920×1080 gives 54. An empty size means full size.
    const QSizeF size = thumbnail ? QSizeF(96, std::floor(96.0 * height / width)) : QSizeF();
    int frame = 0;
    double helperSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The time lands in the middle of a frame and cycles through all ten frames: frame 3 is
        // asked for at 0.35 s, which is 210 at timescale 600, inside 180..240.
        const auto image =
            DXUQuickTimeMovie::frameImageAtTime(0.1 * (frame++ % kFrames) + 0.05, nullptr, movie.get(), true, size);
        // Only the helper call is timed here; the null check and DoNotOptimize are left out.
        helperSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!image) {
            state.SkipWithError("no image");
            return;
        }
        benchmark::DoNotOptimize(image.get());
    }
    // The renderer alone, the same number of frames.
    FrameRenderer renderer;
    // rc is filled by renderMovie but never read.
    ResultCode rc = Result::NoError;
    const auto start = std::chrono::steady_clock::now();
    // This runs after the state loop, outside the benchmark's own timing, for the same number of
    // frames the helper drew.
    for (int64_t i = 0; i < int64_t(state.iterations()); ++i) {
        const imaging::Bitmap picture =
            renderer.renderMovie(*movie, TimeValue(60 * (i % kFrames) + 30), {}, imaging::PixelLayout::ARGB, &rc);
        benchmark::DoNotOptimize(picture.data());
    }
    const double rendererSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // kIsRate divides by the benchmark's measured time, which covers only the helper loop.
    state.counters["images_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    if (helperSeconds > 0) {
        // This is renderer time over helper time, so 0.5 means the helper took twice as long. The
        // guard skips the division when the helper time is zero.
        state.counters["vs_renderer"] = rendererSeconds / helperSeconds;
    }
}

} // namespace

BENCHMARK(BM_FrameImage)
    ->ArgNames({"width", "height", "thumbnail"})
    ->Args({720, 576, 1})
    ->Args({720, 576, 0})
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, 0})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
