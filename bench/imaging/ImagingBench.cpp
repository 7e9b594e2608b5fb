// Figures of the image engine's CPU evaluator, per frame at 640×480, 1280×720 and 1920×1080:
// - the capture chain: a camera picture half again as large as the movie, Lanczos-scaled and
//   cropped to the frame, colour matrix, gamma, chroma key on the unfiltered frame, rendered
//   to ARGB;
// - the tilt-shift chain: colour controls, unsharp mask, clamp, disc blurs of radius B and 2B,
//   crop and the fake-miniature blend, rendered to ARGB.
// Beside each, memcpy of the frame's bytes (the floor no chain can beat) is timed in the same
// run; the counters give both and their ratio.
#include "Bitmap.h"
#include "CpuEvaluator.h"
#include "ImageFilters.h"
#include "MovieFrameFit.h"
#include "TiltShiftRecipe.h"
#include "WorkerPool.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <random>

using namespace imaging;

namespace {

Bitmap cameraPicture(int width, int height) {
    // Smooth gradients with some noise, so that keys, blurs and resampling do real work.
    Bitmap b(width, height, PixelLayout::BGRA, Bitmap::Contents::Uninitialised);
    std::mt19937 rng(7);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = b.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t n = std::uint8_t(rng() & 15);
            row[4 * x + 0] = std::uint8_t((x * 255 / width) ^ n);
            row[4 * x + 1] = std::uint8_t(((x + y) * 255 / (width + height)) + n);
            row[4 * x + 2] = std::uint8_t((y * 255 / height) ^ n);
            row[4 * x + 3] = 255;
        }
    }
    return b;
}

struct Floor {
    std::vector<std::uint8_t> from, to;
    double seconds = 0;
    explicit Floor(std::size_t bytes) : from(bytes, 0x5a), to(bytes, 0) {}
    void measure() {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// `ours`: wall-clock seconds of the chain; `cpu`: processor seconds all threads spent on it (on a
// busy machine the wall clock of eight threads says little, the processor time still does).
void report(benchmark::State& state, double ours, double cpu, const Floor& floor, int width, int height) {
    const double n = double(state.iterations());
    state.counters["ms_per_frame"] = ours / n * 1e3;
    state.counters["cpu_ms_per_frame"] = cpu / n * 1e3;
    state.counters["memcpy_ms"] = floor.seconds / n * 1e3;
    state.counters["ratio_to_memcpy"] = floor.seconds > 0 ? ours / floor.seconds : 0;
    state.counters["threads"] = WorkerPool::shared().concurrency();
    state.SetBytesProcessed(std::int64_t(n * width * height * 4));
    state.SetLabel(std::to_string(width) + "x" + std::to_string(height));
}

void BM_CaptureChain(benchmark::State& state) {
    const int W = int(state.range(0)), H = int(state.range(1));
    const Image camera = Image::fromBitmap(cameraPicture(W * 3 / 2, H * 3 / 2));
    const params::ColorMatrix matrix = colorCorrectionMatrix(1.1, 0.95, 0.9, 1.2);
    const Color key{0.16f, 0.35f, 0.12f, 1};
    CpuEvaluator evaluator;
    Bitmap out(W, H, PixelLayout::ARGB, Bitmap::Contents::Uninitialised);
    Floor floor(std::size_t(W) * H * 4);
    auto chain = [&] {
        const Image frame = fitToMovieFrame(camera, 1.0, unsigned(W), unsigned(H), 1.0);
        const Image filtered = gammaAdjust(colorMatrix(frame, matrix), 0.8);
        return chromaKey(filtered, frame, key, 150 / 255.0, 30 / 255.0);
    };
    // A first frame fills the buffer pool, as the first captured frame does in the program.
    evaluator.render(chain(), IntRect{0, 0, W, H}, out);
    double ours = 0, cpu = 0;
    for (auto _ : state) {
        const double cpuStart = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        // The recipe is made per frame, as the capture path does.
        evaluator.render(chain(), IntRect{0, 0, W, H}, out);
        benchmark::DoNotOptimize(out.data());
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += processCpuSeconds() - cpuStart;
        floor.measure();
    }
    report(state, ours, cpu, floor, W, H);
}

void BM_TiltShiftChain(benchmark::State& state) {
    const int W = int(state.range(0)), H = int(state.range(1));
    const Image picture = Image::fromBitmap(cameraPicture(W, H));
    TiltShiftSettings settings;
    settings.saturation = 1.4;
    settings.contrast = 1.1;
    settings.vector0 = {0.2, 0.35};
    settings.vector1 = {0.8, 0.55};
    settings.blurDistance = 1.2;
    CpuEvaluator evaluator;
    Bitmap out(W, H, PixelLayout::ARGB, Bitmap::Contents::Uninitialised);
    Floor floor(std::size_t(W) * H * 4);
    evaluator.render(tiltShift(picture, settings), IntRect{0, 0, W, H}, out); // fills the pool
    double ours = 0, cpu = 0;
    for (auto _ : state) {
        const double cpuStart = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        evaluator.render(tiltShift(picture, settings), IntRect{0, 0, W, H}, out);
        benchmark::DoNotOptimize(out.data());
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += processCpuSeconds() - cpuStart;
        floor.measure();
    }
    report(state, ours, cpu, floor, W, H);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({640, 480})->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(BM_CaptureChain)->Apply(sizes);
BENCHMARK(BM_TiltShiftChain)->Apply(sizes);

BENCHMARK_MAIN();
