// Live pictures of the capture sources, each beside a plain memcpy of one 1280×720 BGRA
// frame measured in the same run (the ratio says how many frame copies one picture costs):
// - BM_VideoLivePreview: the lavfi test device at 1280×720, unpaced, read, decoded and
//   converted on its own thread, fitted for the preview and rendered on the CPU evaluator,
//   as the live preview shows it; frames per second;
// - BM_ScreenGrab: the X11 grabber reading a 1280×720 area of the display ($DISPLAY, e.g.
//   under xvfb-run); grabs per second.
#include "FWTVideoCaptureSource.h"

#include "CpuEvaluator.h"
#include "ScreenGrabber.h"
#include "VideoDevice.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr int Width = 1280, Height = 720;

double memcpyFramesPerSecond() {
    std::vector<uint8_t> from(size_t(Width) * Height * 4, 7), to(from.size());
    const int copies = 200;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < copies; ++i) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        from[size_t(i)] = uint8_t(i);
    }
    return copies / std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_VideoLivePreview(benchmark::State& state) {
    using namespace platform::capture;
    const VideoDeviceInfo info{QStringLiteral("Bench"),
                               QStringLiteral("lavfi"),
                               QStringLiteral("testsrc2=size=%1x%2:rate=30").arg(Width).arg(Height),
                               {},
                               0};
    FWTVideoCaptureSource source; // the preview fit of the capture chain
    const imaging::CpuEvaluator evaluator;
    std::mutex mutex;
    std::condition_variable arrived;
    int64_t shown = 0;
    VideoDevice device(info);
    device.start(
        [&](const VideoFrame& frame) {
            const imaging::Image picture = imaging::Image::fromBitmap(frame.bitmap);
            const imaging::Image preview = source.scaleAndCropImage(picture, std::nullopt);
            benchmark::DoNotOptimize(evaluator.render(preview, imaging::PixelLayout::BGRA).data());
            std::lock_guard lock(mutex);
            ++shown;
            arrived.notify_all();
        },
        {});
    int64_t frames = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::unique_lock lock(mutex);
        const int64_t before = shown;
        arrived.wait(lock, [&] { return shown > before; });
        ++frames;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    device.stop();
    const double fps = frames / seconds;
    const double baseline = memcpyFramesPerSecond();
    state.counters["preview_fps"] = fps;
    state.counters["memcpy_fps"] = baseline;
    state.counters["ratio_memcpy_to_preview"] = fps > 0 ? baseline / fps : 0;
}
BENCHMARK(BM_VideoLivePreview)->Iterations(120)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScreenGrab(benchmark::State& state) {
    QString error;
    std::unique_ptr<platform::capture::ScreenGrabber> grabber = platform::capture::ScreenGrabber::createDefault(&error);
    if (!grabber) {
        state.SkipWithError(("no display to grab: " + error).toStdString().c_str());
        return;
    }
    const QRect area = QRect(0, 0, Width, Height).intersected(grabber->desktopBounds());
    int64_t grabs = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        imaging::Bitmap bitmap = grabber->grab(area, &error);
        benchmark::DoNotOptimize(bitmap.data());
        ++grabs;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double gps = grabs / seconds;
    const double baseline = memcpyFramesPerSecond();
    state.counters["grabs_per_second"] = gps;
    state.counters["memcpy_fps"] = baseline;
    state.counters["ratio_memcpy_to_grab"] = gps > 0 ? baseline / gps : 0;
    state.counters["shared_memory"] = grabber->usesSharedMemory() ? 1 : 0;
    state.SetBytesProcessed(grabs * int64_t(area.width()) * area.height() * 4);
}
BENCHMARK(BM_ScreenGrab)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv); // the sources' panels and screens need the GUI application
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
