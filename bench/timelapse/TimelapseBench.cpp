// An eight-hour time lapse in minutes: 28 800 shots, one a second on a manual capture clock,
// each taking the test camera's current picture (its own frame thread, 640×480) into a real
// project file through the capture-source controller, with the movie's undo manager grouping
// by event as the program's does (and once without an undo manager, to tell what the undo
// history keeps from what the frames cost). Figures:
// - resident memory (and the heap in use) after the first shot, half-way and at the end, and
//   the growth per 1 000 frames: it must stay flat;
// - the cost of a shot (timer firing → session → source hand-over on a later turn → fit,
//   undo point, store, insert) over the first and the last 1 000 shots, in wall time (median)
//   and in the main thread's processor time (mean), and their ratios end to start (the target
//   is at most 1.2); each beside a write() of the same bytes timed after every shot in the
//   same run.
// The frames' bytes already written are turned into holes in the file every 1 000 shots
// (between measurements) so that the run does not leave 35 GB on the disk.
#include "FWTCaptureServices.h"
#include "FWTCaptureSourceController.h"
#include "FWTCaptureSourceHost.h"
#include "FWTCaptureSourceRegistry.h"
#include "FWTCaptureTrack.h"
#include "FWTManualCaptureClock.h"
#include "FWTMovie.h"
#include "FWTMoviePreset.h"
#include "FWTTestPatternCaptureSource.h"
#include "FWTTimelapseController.h"

#include "IdleInhibitor.h"
#include "Media.h"
#include "Movie.h"
#include "Track.h"
#include "UndoManager.h"
#include "UserDefaults.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kWindow = 1000;

// Eight hours; FW_TIMELAPSE_SHOTS asks for a shorter run (at least two windows) when looking
// into a figure.
int shotCount() {
    const int asked = qEnvironmentVariableIntValue("FW_TIMELAPSE_SHOTS");
    return asked > 0 ? std::max(asked, 2 * kWindow + 1) : 8 * 60 * 60;
}

QTemporaryDir& scratch() {
    static QTemporaryDir dir(QDir::tempPath() + "/fw-timelapse-bench-XXXXXX");
    return dir;
}

double residentMiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

double threadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double ratio(double a, double b) { return b > 0 ? a / b : 0; }

// The shots of one window of the run, each with the write() of the same bytes after it.
struct Window {
    void add(double shotSeconds, double shotCpuSeconds, double writeSeconds, double writeCpuSeconds) {
        shot.push_back(shotSeconds);
        shotCpu.push_back(shotCpuSeconds);
        write.push_back(writeSeconds);
        writeCpu.push_back(writeCpuSeconds);
    }
    static double median(std::vector<double> values) {
        if (values.empty())
            return 0;
        std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
        return values[values.size() / 2];
    }
    static double mean(const std::vector<double>& values) {
        double sum = 0;
        for (double v : values)
            sum += v;
        return values.empty() ? 0 : sum / double(values.size());
    }
    std::vector<double> shot, shotCpu, write, writeCpu;
};

double heapMiB() { return double(::mallinfo2().uordblks) / (1024.0 * 1024.0); }

struct Host : FWTCaptureSourceHost {
    FWTMovie* theStopMotionMovie() const override { return movie; }
    QWidget* window() const override { return nullptr; }
    qint64 freeDiskSpace() const override { return 2147483647; }
    QString documentFolder() const override { return {}; }
    bool isPreviewMovieRunning() const override { return false; }
    FWTTimelapseController* timelapseController() const override { return timelapse; }
    FWTMovie* movie = nullptr;
    FWTTimelapseController* timelapse = nullptr;
};

// Turns the bytes of the samples stored since the last call into holes (whole pages inside
// each sample), so the file keeps its layout and size but not its blocks.
class HolePuncher {
public:
    explicit HolePuncher(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_WRONLY)), m_page(::sysconf(_SC_PAGESIZE)) {}
    ~HolePuncher() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    void punch(const moviekit::Media& media) {
        for (; m_next < media.sampleCount(); ++m_next) {
            moviekit::SampleInfo info;
            if (m_fd < 0 || !media.sampleInfo(m_next, &info))
                continue;
            const off_t first = (info.offset + m_page - 1) / m_page * m_page;
            const off_t end = (info.offset + info.size) / m_page * m_page;
            if (end > first)
                ::fallocate(m_fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, first, end - first);
        }
    }

private:
    int m_fd;
    off_t m_page;
    int64_t m_next = 0;
};

struct TimeLapse {
    explicit TimeLapse(bool keepsUndo) {
        platform::IdleInhibitor::setFactoryForTesting([](const QString&, const QString&) {
            struct Lock : platform::IdleInhibitor::Lock {};
            return std::make_unique<Lock>();
        });
        FWTCaptureServices::shared().playSound = [](const QString&) {};
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        defaults.setInteger(0, FWTDiskSpaceRemainingForCapturingKey);
        FWTTestPatternCaptureSource::registerSourceClass(registry,
                                                         {kWidth, kHeight, 30, QStringLiteral("Test Picture")});
        if (keepsUndo)
            movie.setUndoManager(&undo);
        path = scratch().path() + "/eight-hours.mov";
        ok = movie.createQTMovieWithSettings(
                 std::make_shared<FWTMoviePreset>(QVariantMap{{FWTDocumentSettingWidth, kWidth},
                                                              {FWTDocumentSettingHeight, kHeight},
                                                              {FWTDocumentSettingFrameRate, 25},
                                                              {FWTDocumentSettingPixelAspectRatio, 1.0}}),
                 path, false)
             == 0;
        host.movie = &movie;
        controller = std::make_unique<FWTCaptureSourceController>(&host, &registry, clock);
        source = dynamic_cast<FWTTestPatternCaptureSource*>(
            controller->sourceForName(QStringLiteral("FWTTestPatternCaptureSource")));
        ok = ok && source;
        if (!ok)
            return;
        controller->selectDeviceWithName(QStringLiteral("Test Picture"), source);
        ok = spinUntil([&] { return source->livePreviewState() == FWTLivePreviewStateOn; }) && source->waitForFrames(2);
        lapse = std::make_unique<FWTTimelapseController>(controller.get(), clock);
        host.timelapse = lapse.get();
        lapse->setup();
        lapse->setTimeLapseIntervalInSeconds(1.0);
        puncher = std::make_unique<HolePuncher>(path);
    }
    ~TimeLapse() {
        if (lapse) {
            lapse->stopTimeLapse(nullptr);
            lapse->cleanup();
        }
        host.timelapse = nullptr;
        lapse.reset();
        if (controller)
            controller->cleanup();
        controller.reset();
        movie.closeDocument();
        FWTCaptureServices::resetForTesting();
        platform::IdleInhibitor::setFactoryForTesting({});
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(FWTDiskSpaceRemainingForCapturingKey);
    }

    // Runs the event loop until `done` (at most ten seconds of real time: the source's frame
    // thread and the main thread's queued hand-over are real).
    template <typename F>
    static bool spinUntil(F done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }

    // The frames stored and no session left running.
    bool settledAt(unsigned frames) { return movie.frameCount() == frames && !controller->isCaptureSessionRunning(); }

    std::shared_ptr<FWTManualCaptureClock> clock = std::make_shared<FWTManualCaptureClock>();
    FWTCaptureSourceRegistry registry;
    platform::UndoManager undo;
    FWTMovie movie;
    Host host;
    QString path;
    bool ok = false;
    std::unique_ptr<FWTCaptureSourceController> controller;
    FWTTestPatternCaptureSource* source = nullptr;
    std::unique_ptr<FWTTimelapseController> lapse;
    std::unique_ptr<HolePuncher> puncher;
};

void BM_EightHourTimeLapse(benchmark::State& state) {
    const QByteArray bytes(kWidth * kHeight * 4, '\x5a');
    const int kShots = shotCount();
    for (auto _ : state) {
        TimeLapse run(state.range(0) != 0);
        if (!run.ok) {
            state.SkipWithError("no project or no test camera");
            return;
        }
        const QString plainPath = scratch().path() + "/plain.bin";
        const int plain = ::open(QFile::encodeName(plainPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        Window first, last;
        double worstShot = 0;
        double rssStart = 0, rssMiddle = 0, rssEnd = 0, heapStart = 0, heapMiddle = 0, heapEnd = 0;

        // The first shot comes at once.
        run.lapse->startTimeLapse(nullptr);
        if (!TimeLapse::spinUntil([&] { return run.settledAt(1); })) {
            state.SkipWithError("the first shot did not arrive");
            return;
        }
        rssStart = residentMiB();
        heapStart = heapMiB();
        for (int shot = 2; shot <= kShots; ++shot) {
            const double cpu0 = threadCpuSeconds();
            const auto t0 = std::chrono::steady_clock::now();
            run.clock->advanceSeconds(1.0);
            if (!TimeLapse::spinUntil([&] { return run.settledAt(unsigned(shot)); })) {
                state.SkipWithError("a shot did not arrive");
                return;
            }
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            const double cpu = threadCpuSeconds() - cpu0;
            worstShot = std::max(worstShot, seconds);
            Window* window = shot <= kWindow + 1 ? &first : shot > kShots - kWindow ? &last : nullptr;
            if (window) {
                const double w0 = threadCpuSeconds();
                const auto wt0 = std::chrono::steady_clock::now();
                if (::pwrite(plain, bytes.constData(), size_t(bytes.size()), 0) != bytes.size())
                    state.SkipWithError("write failed");
                window->add(seconds, cpu, std::chrono::duration<double>(std::chrono::steady_clock::now() - wt0).count(),
                            threadCpuSeconds() - w0);
            }
            if (shot == kShots / 2) {
                rssMiddle = residentMiB();
                heapMiddle = heapMiB();
            }
            if (shot % kWindow == 0)
                run.puncher->punch(*run.movie.theCaptureTrack()->theTrack()->media());
        }
        rssEnd = residentMiB();
        heapEnd = heapMiB();
        run.lapse->stopTimeLapse(nullptr);
        ::close(plain);
        QFile::remove(plainPath);

        const double per1000 = (kShots - 1) / 1000.0;
        state.counters["frames"] = run.movie.frameCount();
        state.counters["resident_start_MiB"] = rssStart;
        state.counters["resident_middle_MiB"] = rssMiddle;
        state.counters["resident_end_MiB"] = rssEnd;
        state.counters["resident_growth_per_1000_frames_KiB"] = (rssEnd - rssStart) * 1024 / per1000;
        state.counters["heap_start_MiB"] = heapStart;
        state.counters["heap_middle_MiB"] = heapMiddle;
        state.counters["heap_end_MiB"] = heapEnd;
        state.counters["heap_growth_per_1000_frames_KiB"] = (heapEnd - heapStart) * 1024 / per1000;
        // Wall time (median, so that another program's burst on a shared machine does not
        // decide the figure) and the main thread's processor time (mean) of a shot.
        state.counters["shot_start_median_ms"] = first.median(first.shot) * 1e3;
        state.counters["shot_end_median_ms"] = last.median(last.shot) * 1e3;
        state.counters["shot_cpu_start_ms"] = first.mean(first.shotCpu) * 1e3;
        state.counters["shot_cpu_end_ms"] = last.mean(last.shotCpu) * 1e3;
        state.counters["shot_worst_ms"] = worstShot * 1e3;
        // The target: at most 1.2 (both).
        state.counters["shot_end_to_start"] = ratio(last.median(last.shot), first.median(first.shot));
        state.counters["shot_cpu_end_to_start"] = ratio(last.mean(last.shotCpu), first.mean(first.shotCpu));
        state.counters["write_start_median_ms"] = first.median(first.write) * 1e3;
        state.counters["write_end_median_ms"] = last.median(last.write) * 1e3;
        state.counters["ratio_to_write_start"] = ratio(first.median(first.shot), first.median(first.write));
        state.counters["ratio_to_write_end"] = ratio(last.median(last.shot), last.median(last.write));
        state.counters["cpu_ratio_to_write_start"] = ratio(first.mean(first.shotCpu), first.mean(first.writeCpu));
        state.counters["cpu_ratio_to_write_end"] = ratio(last.mean(last.shotCpu), last.mean(last.writeCpu));
    }
}
// With the movie's undo manager (every shot can be undone, as in the program) and without it
// (what the frames themselves cost).
BENCHMARK(BM_EightHourTimeLapse)
    ->ArgName("undo")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
