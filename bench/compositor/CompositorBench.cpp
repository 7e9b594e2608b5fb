// The compositor's two hot paths, each against uploading the same frame into a texture (the
// least any drawing of a new picture costs), measured in the same run and reported as the
// counter "vsUpload":
// - one full compositor paint at 1280×720: the stored frame (a project with onion skinning,
//   five skins, re-uploaded as after a display update), a new live picture through the chain,
//   checkerboard and framing overlays;
// - the live-preview chain (colour matrix, gamma, chroma key) at 1920×1080 on the processor's
//   and on the GLSL evaluator (argument 0 / 1), a new frame object each time.
// glFinish is inside every timing.
#include "BenchContext.h"

#include "DXGWorldTexture.h"
#include "DXPreviewTexture.h"
#include "FWTCompositorRenderer.h"
#include "FWTOpenGLContext.h"

#include "FWTCaptureTrack.h"
#include "FWTMovie.h"
#include "FWTMoviePreset.h"

#include "Bitmap.h"
#include "Framebuffer.h"
#include "ImageFilters.h"
#include "UndoManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

imaging::Bitmap cameraPicture(int width, int height, unsigned seed) {
    imaging::Bitmap b(width, height, imaging::PixelLayout::BGRA, imaging::Bitmap::Contents::Uninitialised);
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = b.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t n = std::uint8_t(rng() & 15);
            row[4 * x + 0] = std::uint8_t((x * 255 / width) ^ n);
            row[4 * x + 1] = std::uint8_t(x > width / 3 && x < 2 * width / 3 ? 90 + n : (y * 255 / height));
            row[4 * x + 2] = std::uint8_t((y * 255 / height) ^ n);
            row[4 * x + 3] = 255;
        }
    }
    return b;
}

// A new image object over the same pixels, so that nothing is cached between frames.
imaging::Image freshImage(imaging::Bitmap& pixels) {
    return imaging::Image::fromBitmap(std::make_shared<const imaging::Bitmap>(imaging::Bitmap::wrap(
        pixels.data(), pixels.width(), pixels.height(), pixels.rowBytes(), pixels.layout(), [](std::uint8_t*) {})));
}

// Every frame is accepted: the clock says a second has passed since the last one (the frame
// dropping of a live stream would otherwise skip the evaluation being measured).
void configureChain(DXPreviewTexture& preview) {
    auto now = std::make_shared<double>(0.0);
    preview.setClock([now] { return *now += 1.0; });
    preview.setColorCorrectionMatrix(imaging::colorCorrectionMatrix(1.1, 0.95, 0.9, 1.2));
    preview.setGammaPower(0.8);
    preview.setDoChromaKeying(true);
}

double seconds(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    glFinish();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Uploading the frame into a texture of its size, as a view would for a new picture.
double uploadSeconds(platform::gl::Texture& texture, const imaging::Bitmap& frame) {
    return seconds([&] { texture.upload(frame); });
}

QTemporaryDir& scratch() {
    static QTemporaryDir dir(QDir::tempPath() + "/fw-compositor-bench-XXXXXX");
    return dir;
}

void BM_CompositorPaint(benchmark::State& state) {
    if (!benchContext(state))
        return;
    constexpr int W = 1280;
    constexpr int H = 720;
    DXGWorldTexture::install();
    platform::UndoManager undo;
    undo.setGroupsByEvent(false);
    FWTMovie movie;
    movie.setUndoManager(&undo);
    const auto preset = std::make_shared<FWTMoviePreset>(
        QVariantMap{{"Width", W}, {"Height", H}, {"FrameRate", 12}, {"PixelAspectRatio", 1.0}});
    bool ok = movie.createQTMovieWithSettings(preset, scratch().path() + "/paint.mov", false) == 0;
    for (int i = 0; ok && i < 8; ++i) {
        imaging::Bitmap frame = cameraPicture(W, H, unsigned(i));
        undo.beginUndoGrouping();
        ok = movie.insertFrame(imaging::Image::fromBitmap(std::move(frame)), 1.0, 1, false) == 0;
        undo.endUndoGrouping();
    }
    if (!ok) {
        DXGWorldTexture::uninstall();
        state.SkipWithError("the project could not be made");
        return;
    }
    movie.theCaptureTrack()->setSkinCount(5);
    movie.theCaptureTrack()->setIsOnionSkinning(true);
    movie.gotoFrame(8, false);
    auto* movieTexture = dynamic_cast<DXGWorldTexture*>(movie.movieDXTexture());
    movie.requestMovieDisplayUpdate(true, false, false);
    movie.updateMovieDisplay();
    if (!movieTexture || movieTexture->drawCount() == 0) {
        movie.closeDocument();
        DXGWorldTexture::uninstall();
        state.SkipWithError("the movie texture was not drawn");
        return;
    }

    DXPreviewTexture preview(QStringLiteral("Live"));
    configureChain(preview);
    imaging::Bitmap live = cameraPicture(W, H, 99);

    FWTOpenGLContext context;
    FWTCompositorRenderer renderer;
    platform::gl::Framebuffer target = platform::gl::Framebuffer::create(QSize(W, H));
    platform::gl::Texture plain = platform::gl::Texture::create(QSize(W, H));
    FWTCompositorState scene;
    scene.hasStopMotionMovieFrames = true;
    scene.movieFrameView = 8;
    scene.previewBlend = 0.5f;
    scene.overlays.titleSaveAreaOverlayEnabled = true;
    FWTCompositorLayers layers;
    layers.hasMovie = true;
    layers.movieTexture = movieTexture;
    layers.previewTexture = &preview;
    layers.movieSize = layers.movieViewSize = QSizeF(W, H);

    double paintTotal = 0;
    double uploadTotal = 0;
    platform::gl::Framebuffer::Binding binding(target);
    context.setProjection(platform::gl::pictureProjection(QSizeF(W, H)));
    for (auto _ : state) {
        const double paint = seconds([&] {
            movieTexture->updateTexture(); // new pixels after a display update: uploaded again
            preview.setVideoFrame(freshImage(live));
            renderer.draw(QRectF(0, 0, W, H), scene, layers, context);
        });
        state.SetIterationTime(paint);
        paintTotal += paint;
        uploadTotal += uploadSeconds(plain, movieTexture->pixels());
    }
    state.counters["ms"] = benchmark::Counter(paintTotal * 1000.0 / double(state.iterations()));
    state.counters["uploadMs"] = benchmark::Counter(uploadTotal * 1000.0 / double(state.iterations()));
    state.counters["vsUpload"] = benchmark::Counter(paintTotal / uploadTotal);
    movie.closeDocument();
    DXGWorldTexture::uninstall();
}

void BM_LiveChain1080p(benchmark::State& state) {
    if (!benchContext(state))
        return;
    constexpr int W = 1920;
    constexpr int H = 1080;
    const auto evaluator = state.range(0) == 0 ? FWTImageContext::Evaluator::Cpu : FWTImageContext::Evaluator::Gl;
    state.SetLabel(evaluator == FWTImageContext::Evaluator::Cpu ? "cpu evaluator" : "glsl evaluator");
    DXPreviewTexture preview(QStringLiteral("Live"));
    configureChain(preview);
    imaging::Bitmap live = cameraPicture(W, H, 5);
    FWTOpenGLContext context;
    context.setImageEvaluator(evaluator);
    platform::gl::Framebuffer target = platform::gl::Framebuffer::create(QSize(W, H));
    platform::gl::Texture plain = platform::gl::Texture::create(QSize(W, H));
    platform::gl::Framebuffer::Binding binding(target);
    context.setProjection(platform::gl::pictureProjection(QSizeF(W, H)));
    DXTextureDrawing drawing;
    drawing.overrideAlpha = true;
    drawing.alpha = 1.0f;
    double chainTotal = 0;
    double uploadTotal = 0;
    for (auto _ : state) {
        const double chain = seconds([&] {
            preview.setVideoFrame(freshImage(live));
            preview.drawTextureInRect(QRectF(0, 0, W, H), QRectF(0, 0, W, H), drawing, context);
        });
        state.SetIterationTime(chain);
        chainTotal += chain;
        uploadTotal += uploadSeconds(plain, live);
    }
    state.counters["ms"] = benchmark::Counter(chainTotal * 1000.0 / double(state.iterations()));
    state.counters["uploadMs"] = benchmark::Counter(uploadTotal * 1000.0 / double(state.iterations()));
    state.counters["vsUpload"] = benchmark::Counter(chainTotal / uploadTotal);
}

} // namespace

BENCHMARK(BM_CompositorPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_LiveChain1080p)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The context goes while Qt's per-thread data and the GL object collector still exist.
    benchContextSlot().reset();
    return 0;
}
