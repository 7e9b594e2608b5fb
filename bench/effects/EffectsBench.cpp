// Live tilt-shift at 1280×720 in frames per second, each frame a new picture drawn through
// the live-preview texture as the compositor draws it, on the processor's evaluator
// (argument 0) and the GLSL evaluator (argument 1). Beside it, in the same run and on the same
// evaluator, the plain live chain (colour correction and gamma only); the counter
// "vsPlain" is the tilt-shift frame time over the plain one. glFinish is inside every timing.
#include "BenchContext.h"

#include "DXPreviewTexture.h"
#include "FWTOpenGLContext.h"
#include "FWTSidebarRecordingTiltShiftController.h"
#include "FWTTiltShiftPreset.h"

#include "Bitmap.h"
#include "Framebuffer.h"
#include "ImageFilters.h"

#include <QApplication>

#include <chrono>
#include <functional>
#include <memory>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

imaging::Bitmap cameraPicture(int width, int height) {
    imaging::Bitmap b(width, height, imaging::PixelLayout::BGRA, imaging::Bitmap::Contents::Uninitialised);
    std::mt19937 rng(7);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = b.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t n = std::uint8_t(rng() & 15);
            row[4 * x + 0] = std::uint8_t((x * 255 / width) ^ n);
            row[4 * x + 1] = std::uint8_t(((x / 40 + y / 40) % 2) ? 200 : 40);
            row[4 * x + 2] = std::uint8_t((y * 255 / height) ^ n);
            row[4 * x + 3] = 255;
        }
    }
    return b;
}

imaging::Image freshImage(imaging::Bitmap& pixels) {
    return imaging::Image::fromBitmap(std::make_shared<const imaging::Bitmap>(imaging::Bitmap::wrap(
        pixels.data(), pixels.width(), pixels.height(), pixels.rowBytes(), pixels.layout(), [](std::uint8_t*) {})));
}

double seconds(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    glFinish();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_LiveTiltShift720p(benchmark::State& state) {
    if (!benchContext(state))
        return;
    constexpr int W = 1280;
    constexpr int H = 720;
    const auto evaluator = state.range(0) == 0 ? FWTImageContext::Evaluator::Cpu : FWTImageContext::Evaluator::Gl;
    state.SetLabel(evaluator == FWTImageContext::Evaluator::Cpu ? "cpu evaluator" : "glsl evaluator");
    FWTOpenGLContext context;
    context.setImageEvaluator(evaluator);
    platform::gl::Framebuffer target = platform::gl::Framebuffer::create(QSize(W, H));
    platform::gl::Framebuffer::Binding binding(target);
    context.setProjection(platform::gl::pictureProjection(QSizeF(W, H)));

    // Two live pictures that accept every frame (a second passes between frames).
    auto now = std::make_shared<double>(0.0);
    DXPreviewTexture tilted(QStringLiteral("Tilted"));
    DXPreviewTexture plain(QStringLiteral("Plain"));
    for (DXPreviewTexture* preview : {&tilted, &plain}) {
        preview->setClock([now] { return *now += 1.0; });
        preview->setColorCorrectionMatrix(imaging::colorCorrectionMatrix(1.1, 0.95, 0.9, 1.2));
        preview->setGammaPower(0.9);
    }
    // The default preset, as the panel sets it.
    FWTSidebarRecordingTiltShiftController panel(true);
    panel.setPreviewTextureProvider([&] { return &tilted; });
    panel.applySettingsFromPreset(FWTTiltShiftPresets::sharedPresets().defaultPreset());
    panel.setTiltShiftEnabled(true);
    panel.updateTiltShift();

    imaging::Bitmap live = cameraPicture(W, H);
    DXTextureDrawing drawing;
    drawing.overrideAlpha = true;
    drawing.alpha = 1.0f;
    const QRectF rect(0, 0, W, H);
    double tiltTotal = 0;
    double plainTotal = 0;
    for (auto _ : state) {
        const double tilt = seconds([&] {
            tilted.setVideoFrame(freshImage(live));
            tilted.drawTextureInRect(rect, rect, drawing, context);
        });
        state.SetIterationTime(tilt);
        tiltTotal += tilt;
        plainTotal += seconds([&] {
            plain.setVideoFrame(freshImage(live));
            plain.drawTextureInRect(rect, rect, drawing, context);
        });
    }
    const double n = double(state.iterations());
    state.counters["fps"] = benchmark::Counter(n / tiltTotal);
    state.counters["plainFps"] = benchmark::Counter(n / plainTotal);
    state.counters["vsPlain"] = benchmark::Counter(tiltTotal / plainTotal);
}

} // namespace

BENCHMARK(BM_LiveTiltShift720p)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv) {
    // The panel is a widget-owning object; the offscreen platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchContextSlot().reset();
    return 0;
}
