// The capture chain and the tilt-shift chain per frame on the GLSL evaluator against the CPU
// evaluator, at 1280×720 and 1920×1080, with the same recipes as the image engine's own
// benchmark. Each GL frame uploads its picture (a new bitmap object every frame, as a camera
// delivers them) and reads the result back as A,R,G,B; glFinish is inside the timing. The
// "vsCpu" counter is the GL frame time over the CPU frame time measured in the same run.
#include "BenchContext.h"
#include "GLHeaders.h"

#include "Bitmap.h"
#include "CpuEvaluator.h"
#include "GLEvaluator.h"
#include "ImageFilters.h"
#include "MovieFrameFit.h"
#include "TiltShiftRecipe.h"

#include <chrono>
#include <functional>
#include <random>

using namespace imaging;

namespace {

Bitmap cameraPicture(int width, int height) {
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

// A new image object over the same pixels, so that nothing is cached between frames.
Image freshImage(Bitmap& pixels) {
    return Image::fromBitmap(std::make_shared<const Bitmap>(Bitmap::wrap(
        pixels.data(), pixels.width(), pixels.height(), pixels.rowBytes(), pixels.layout(), [](std::uint8_t*) {})));
}

Image captureChain(const Image& camera, int width, int height) {
    const params::ColorMatrix matrix = colorCorrectionMatrix(1.1, 0.95, 0.9, 1.2);
    const Image frame = fitToMovieFrame(camera, 1.0, unsigned(width), unsigned(height), 1.0);
    const Image filtered = gammaAdjust(colorMatrix(frame, matrix), 0.8);
    return chromaKey(filtered, frame, {0.16f, 0.35f, 0.12f, 1}, 150 / 255.0, 30 / 255.0);
}

Image tiltShiftChain(const Image& picture) {
    TiltShiftSettings settings;
    settings.saturation = 1.4;
    settings.contrast = 1.1;
    settings.vector0 = {0.2, 0.35};
    settings.vector1 = {0.8, 0.55};
    settings.blurDistance = 1.2;
    return tiltShift(picture, settings);
}

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Arguments: width, height, chain (0 capture, 1 tilt-shift).
void BM_ChainGLvsCPU(benchmark::State& state) {
    if (!benchContext(state)) {
        return;
    }
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    const bool tilt = state.range(2) == 1;
    Bitmap pixels = tilt ? cameraPicture(width, height) : cameraPicture(width * 3 / 2, height * 3 / 2);
    auto recipe = [&] {
        return tilt ? tiltShiftChain(freshImage(pixels)) : captureChain(freshImage(pixels), width, height);
    };
    const IntRect region{0, 0, width, height};
    Bitmap out(width, height, PixelLayout::ARGB, Bitmap::Contents::Uninitialised);
    GLEvaluator gl;
    CpuEvaluator cpu;
    // First frames fill the pools, as the first frame of a session does.
    if (!gl.render(recipe(), region, out)) {
        state.SkipWithError("the GL evaluator failed");
        return;
    }
    cpu.render(recipe(), region, out);
    double glSeconds = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {
        glSeconds += secondsOf([&] {
            gl.render(recipe(), region, out);
            glFinish();
        });
        cpuSeconds += secondsOf([&] { cpu.render(recipe(), region, out); });
        benchmark::DoNotOptimize(out.data());
    }
    const double frames = double(std::max<std::int64_t>(1, state.iterations()));
    state.counters["gl_ms"] = glSeconds / frames * 1e3;
    state.counters["cpu_ms"] = cpuSeconds / frames * 1e3;
    state.counters["vsCpu"] = cpuSeconds > 0 ? glSeconds / cpuSeconds : 0;
    state.SetLabel(std::string(tilt ? "tilt-shift " : "capture ") + std::to_string(width) + "x"
                   + std::to_string(height));
}

void chainArguments(benchmark::internal::Benchmark* b) {
    for (int chain : {0, 1}) {
        b->Args({1280, 720, chain});
        b->Args({1920, 1080, chain});
    }
}

BENCHMARK(BM_ChainGLvsCPU)->Apply(chainArguments)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace
