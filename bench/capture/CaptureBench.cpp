// Figures of the capture road:
// - milliseconds from the capture command to the stored frame (session, source hand-over on
//   a later event-loop turn, fit, undo point, store, insert) for a 1920×1080 picture with 10,
//   1 000 and 10 000 frames present, beside a plain write() of the same 8 MiB in the same
//   run: the ratio, and how the time grows with the frames present;
// - a real time lapse of 20 shots at 0.25 s on precise timers: each shot's lateness against
//   its due time (mean, worst, and how many were later than 1/30 s).
#include "FWTCIImageStreamCaptureSource.h"
#include "FWTCaptureServices.h"
#include "FWTCaptureSession.h"
#include "FWTCaptureSourceController.h"
#include "FWTCaptureSourceHost.h"
#include "FWTCaptureSourceRegistry.h"
#include "FWTMovie.h"
#include "FWTMoviePreset.h"
#include "FWTTimelapseController.h"

#include "Bitmap.h"
#include "Image.h"
#include "UndoManager.h"
#include "UserDefaults.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <fcntl.h>
#include <unistd.h>

namespace {

// One temporary folder serves every benchmark in the process; being static, it lives until the
// program ends, and QTemporaryDir then removes it.
QTemporaryDir& scratch() {
    static QTemporaryDir dir(QDir::tempPath() + "/fw-capture-bench-XXXXXX");
    return dir;
}

// Makes a one-colour ARGB picture; the second and third fill values move in opposite directions
// with shade, so each new shade gives a frame different content.
imaging::Image picture(int width, int height, uint8_t shade) {
    imaging::Bitmap bitmap(width, height, imaging::PixelLayout::ARGB);
    bitmap.fill({255, shade, uint8_t(255 - shade), 90});
    return imaging::Image::fromBitmap(std::move(bitmap));
}

// A stream source whose current frame is a ready picture; a capture reports on the next turn
// of the event loop, as a device's frame thread would hand it over.
class BenchSource : public FWTCIImageStreamCaptureSource {
public:
    // The source names a single device, "Bench", reports it as selected and keeps its live preview
    // on.
    QString name() const override { return QStringLiteral("BenchSource"); }
    bool hasDevices() const override { return true; }
    QStringList deviceNames() const override { return {QStringLiteral("Bench")}; }
    QString selectedDeviceName() const override { return QStringLiteral("Bench"); }
    int livePreviewState() const override { return FWTLivePreviewStateOn; }
    // The ready picture is handed over as the unprocessed frame, and the end of the capture is
    // reported by a zero-delay timer, so it only arrives once the event loop turns; captureOne
    // relies on this.
    bool captureForObject(QObject*, platform::Error*) override {
        setCapturing(true);
        setUnprocessedCaptureFrame(current);
        QTimer::singleShot(0, this, [this] { captureDidEndWithError({}); });
        return true;
    }
    imaging::Image current;
};

// The host supplies only the movie and a large fixed free-space figure; there is no window and no
// time-lapse controller.
struct Host : FWTCaptureSourceHost {
    FWTMovie* theStopMotionMovie() const override { return movie; }
    QWidget* window() const override { return nullptr; }
    qint64 freeDiskSpace() const override { return 2147483647; }
    QString documentFolder() const override { return {}; }
    bool isPreviewMovieRunning() const override { return false; }
    FWTTimelapseController* timelapseController() const override { return nullptr; }
    FWTMovie* movie = nullptr;
};

// Road builds the whole capture path for one movie: a registry that makes a BenchSource, an undo
// manager, the movie, the host and the source controller.
struct Road {
    Road(int width, int height, int present, const QString& name) {
        // Capture sounds are replaced by nothing, so the runs make no sound.
        FWTCaptureServices::shared().playSound = [](const QString&) {};
        registry.registerSourceClassWithName(QStringLiteral("BenchSource"), [](FWTCaptureSourceDelegate*) {
            std::vector<std::unique_ptr<FWTCaptureSource>> list;
            list.push_back(std::make_unique<BenchSource>());
            return list;
        });
        // Undo groups are opened and closed explicitly rather than per event-loop turn, because
        // captureOne turns the loop many times inside one capture.
        undo.setGroupsByEvent(false);
        movie.setUndoManager(&undo);
        path = scratch().path() + "/" + name;
        ok = movie.createQTMovieWithSettings(
                 std::make_shared<FWTMoviePreset>(QVariantMap{{FWTDocumentSettingWidth, width},
                                                              {FWTDocumentSettingHeight, height},
                                                              {FWTDocumentSettingFrameRate, 12},
                                                              {FWTDocumentSettingPixelAspectRatio, 1.0}}),
                 path, false)
             == 0;
        undo.beginUndoGrouping();
        // Because of the short-circuit, the starting frames are only inserted if the movie was
        // created, and they go in one undo group.
        ok = ok && movie.insertFrame(picture(width, height, 1), 1.0, unsigned(present), false) == 0;
        undo.endUndoGrouping();
        host.movie = &movie;
        controller = std::make_unique<FWTCaptureSourceController>(&host, &registry);
        // The registry's factory makes BenchSource objects only, so the cast matches what
        // sourceForName returns; selecting "Bench" readies it for capture.
        source = static_cast<BenchSource*>(controller->sourceForName(QStringLiteral("BenchSource")));
        controller->selectDeviceWithName(QStringLiteral("Bench"), source);
    }
    // The controller is cleaned up before it is destroyed, and the movie closes after that; the
    // shared capture services are reset last, so the no-op playSound does not carry over to the
    // next Road.
    ~Road() {
        controller->cleanup();
        controller.reset();
        movie.closeDocument();
        FWTCaptureServices::resetForTesting();
    }
    // The capture command, then the event loop until the frame is in.
    bool captureOne() {
        const unsigned before = movie.frameCount();
        undo.beginUndoGrouping();
        controller->captureButtonPressed(nullptr);
        // The loop runs until the session ends, which needs the timer that BenchSource's
        // captureForObject started.
        while (controller->isCaptureSessionRunning())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        undo.endUndoGrouping();
        // Succeeds only when exactly one frame was added.
        return movie.frameCount() == before + 1;
    }

    FWTCaptureSourceRegistry registry;
    platform::UndoManager undo;
    FWTMovie movie;
    Host host;
    QString path;
    bool ok = false;
    std::unique_ptr<FWTCaptureSourceController> controller;
    BenchSource* source = nullptr;
};

void BM_CaptureInsert(benchmark::State& state) {
    const int width = 1920, height = 1080;
    const int present = int(state.range(0));
    platform::UserDefaults::standardUserDefaults().setInteger(0, FWTDiskSpaceRemainingForCapturingKey);
    Road road(width, height, present, QStringLiteral("capture-%1.mov").arg(present));
    if (!road.ok) {
        state.SkipWithError("no project");
        return;
    }
    // 1920 × 1080 × 4 bytes is 8,294,400, the size of one ARGB frame at this size, written plainly
    // for comparison.
    const QByteArray bytes(width * height * 4, '\x33');
    const QString plainPath = scratch().path() + "/plain.bin";
    const int fd = ::open(QFile::encodeName(plainPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    double plainSeconds = 0;
    double captureSeconds = 0;
    int shade = 0;
    for (auto _ : state) {
        // Making the picture is left out of the timing; with 20 iterations, shade runs from 1 to
        // 20.
        state.PauseTiming();
        road.source->current = picture(width, height, uint8_t(++shade));
        state.ResumeTiming();
        // The capture is also timed on its own clock, so the plain write's time can be set beside
        // it.
        const auto c0 = std::chrono::steady_clock::now();
        if (!road.captureOne())
            state.SkipWithError("capture failed");
        captureSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - c0).count();
        // The plain write is left out of the benchmark's timing but timed separately for the
        // ratio.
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
    // kAvgIterations divides by the iterations, so 20 captures taking 400 ms in all report 20 ms.
    state.counters["plain_write_ms"] = benchmark::Counter(plainSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["capture_ms"] = benchmark::Counter(captureSeconds * 1000, benchmark::Counter::kAvgIterations);
    // Time of a capture per time of a plain write of the same bytes; compare the rows for
    // its growth with the frames present.
    state.counters["ratio_to_write"] = plainSeconds > 0 ? captureSeconds / plainSeconds : 0;
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
// Each argument builds its own movie file, capture-<n>.mov, and makes 20 captures.
BENCHMARK(BM_CaptureInsert)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_TimeLapseTwentyShots(benchmark::State& state) {
    platform::UserDefaults::standardUserDefaults().setInteger(0, FWTDiskSpaceRemainingForCapturingKey);
    // The minimum time-lapse interval is lowered to 0.05 s, below the 0.25 s used here, and the
    // key is removed at the end.
    platform::UserDefaults::standardUserDefaults().setDouble(0.05, FWTTimelapseMinimumIntervalKey);
    const double interval = 0.25;
    const int shots = 20;
    double meanLate = 0, worstLate = 0, overThirtieth = 0;
    for (auto _ : state) {
        // Each iteration gets a new 640x480 movie with one frame present.
        Road road(640, 480, 1, QStringLiteral("lapse.mov"));
        road.source->current = picture(640, 480, 9);
        FWTTimelapseController lapse(road.controller.get());
        lapse.setup();
        lapse.setTimeLapseIntervalInSeconds(interval);
        std::vector<double> lateness;
        std::chrono::steady_clock::time_point start;
        // Every change of frameCount counts as a shot: shot k is due k × 0.25 s after start, so a
        // third change at 0.53 s is 0.03 s late.
        QObject::connect(&road.movie, &platform::Object::keyChanged, [&](const QString& key) {
            if (key != QLatin1String("frameCount"))
                return;
            const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const int shot = int(lateness.size());
            lateness.push_back(now - shot * interval);
        });
        // Timing starts just before the time lapse begins, so the first shot is due at zero.
        start = std::chrono::steady_clock::now();
        lapse.startTimeLapse(nullptr);
        QEventLoop loop;
        QTimer poll;
        // Polling every 5 ms ends the loop after 20 shots; the timer below gives up after 0.25 ×
        // 20 + 5 = 10 s.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (int(lateness.size()) >= shots)
                loop.quit();
        });
        poll.start(5);
        QTimer::singleShot(int(1000 * (interval * shots + 5)), &loop, &QEventLoop::quit);
        loop.exec();
        lapse.stopTimeLapse(nullptr);
        lapse.cleanup();
        if (int(lateness.size()) < shots) {
            state.SkipWithError("shots missing");
            break;
        }
        // Shots that came after the twentieth, before the lapse stopped, are dropped.
        lateness.resize(shots);
        meanLate = 0;
        worstLate = 0;
        overThirtieth = 0;
        for (int i = 0; i < shots; ++i) {
            meanLate += lateness[i] / shots;
            worstLate = std::max(worstLate, lateness[i]);
            overThirtieth += lateness[i] > 1.0 / 30 ? 1 : 0;
            // Zero-padded names from shot01 to shot20 keep the per-shot counters in order when
            // sorted.
            state.counters[QStringLiteral("shot%1_late_ms").arg(i + 1, 2, 10, QLatin1Char('0')).toStdString()] =
                lateness[i] * 1000;
        }
    }
    // The summary reflects the last iteration, and the benchmark runs just one.
    state.counters["mean_late_ms"] = meanLate * 1000;
    state.counters["worst_late_ms"] = worstLate * 1000;
    state.counters["shots_later_than_1/30s"] = overThirtieth;
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(FWTTimelapseMinimumIntervalKey);
}
BENCHMARK(BM_TimeLapseTwentyShots)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
