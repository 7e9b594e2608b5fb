// Export of a 1920×1080 project of 12 frames through FWTExportController (copy of the project
// movie, worker thread, progress sheet, composite, convert, encode, rename into place) with
// three named settings, beside the ffmpeg program encoding the same raw frames with the same
// encoder, options and pixel format. Counters: our frames/s, ffmpeg's, and the ratio.
#include "FWTExportController.h"
#include "FWTGifExporter.h"
#include "FWTMovie.h"
#include "FWTMoviePreset.h"

#include "Bitmap.h"
#include "ExportSettingsFile.h"
#include "FrameRenderer.h"
#include "Image.h"
#include "Movie.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

#include <sys/resource.h>

namespace {

// The same size and rate go into the project preset and into ffmpeg's raw-input arguments, so both
// encoders are fed identical 1920×1080 frames at 25 per second.
constexpr int kWidth = 1920, kHeight = 1080, kRate = 25, kFrames = 12;

// A function-local static, so it is created on the first call and shared by every benchmark. The
// project, the raw frames and both sides' outputs all land here, and each run overwrites the same
// file names.
QTemporaryDir& scratch() {
    static QTemporaryDir dir(QDir::tempPath() + "/fw-exchange-bench-XXXXXX");
    return dir;
}

// A project of kFrames pictures with gradients and a moving pattern, made once.
FWTMovie& project() {
    // The immediately invoked lambda runs only on the first call. BM_Export1080p calls project()
    // before its timing loop, so building and filling the frames is never timed.
    static std::unique_ptr<FWTMovie> movie = [] {
        auto m = std::make_unique<FWTMovie>();
        const QVariantMap preset{{FWTDocumentSettingWidth, kWidth},
                                 {FWTDocumentSettingHeight, kHeight},
                                 {FWTDocumentSettingFrameRate, kRate},
                                 {FWTDocumentSettingPixelAspectRatio, 1.0},
                                 {FWTDocumentSettingStartTimeCode, QStringLiteral("00:00:00:00")}};
        m->createQTMovieWithSettings(std::make_shared<FWTMoviePreset>(preset), scratch().filePath("project.mov"),
                                     false);
        for (int n = 0; n < kFrames; ++n) {
            imaging::Bitmap bitmap(kWidth, kHeight, imaging::PixelLayout::ARGB);
            for (int y = 0; y < kHeight; ++y) {
                // Rows are addressed through rowBytes rather than width × 4, so any row padding in
                // the bitmap is skipped.
                uint8_t* row = bitmap.data() + y * bitmap.rowBytes();
                for (int x = 0; x < kWidth; ++x) {
                    row[4 * x] = 255;
                    // Values wrap in uint8_t. For example, at x = 1919 in frame 11, 239 + 55 = 294
                    // becomes 38, so the pattern keeps moving from frame to frame.
                    row[4 * x + 1] = uint8_t(x / 8 + n * 5);
                    row[4 * x + 2] = uint8_t(y / 4);
                    row[4 * x + 3] = uint8_t(((x ^ y) + n * 11) & 0xFF);
                }
            }
            m->insertFrame(imaging::Image::fromBitmap(std::move(bitmap)), 1.0, 1, false);
        }
        return m;
    }();
    return *movie;
}

// The id selects one entry of the export settings file under the resources directory. The entry is
// returned by value, so the benchmark keeps its own copy after the file object goes.
moviekit::ExportSetting setting(const QString& id) {
    const auto file =
        moviekit::ExportSettingsFile::fromFile(QStringLiteral(FW_RESOURCES_DIR "/ExportSettings/Export.qecs"));
    return *file->settingForID(id);
}

// Every one of the four outcomes sets done, so the waiting loop ends on failure or cancel as well.
// Only a finished export sets ok.
struct Waiter : FWTExportControllerDelegate {
    void exportControllerDidFinishExportToFile(FWTExportControllerInterface*, const QString&) override {
        done = ok = true;
    }
    void exportControllerExportToPathDidFail(FWTExportControllerInterface*, const QString&,
                                             const platform::Error&) override {
        done = true;
    }
    void exportControllerExportToFileDidFail(FWTExportControllerInterface*, const QString&,
                                             const platform::Error&) override {
        done = true;
    }
    void exportControllerDidCancelExport(FWTExportControllerInterface*) override { done = true; }
    bool done = false;
    bool ok = false;
};

// Seconds the ffmpeg program takes for the same frames, read raw.
double ffmpegSeconds(const moviekit::ExportSetting& s) {
    // The exists check writes the raw file once per program run, and the three export benchmarks
    // share it. Each ARGB frame is 1920 × 1080 × 4 = 8,294,400 bytes, so the 12 frames take about
    // 99.5 MB.
    const QString raw = scratch().filePath("frames.argb");
    if (!QFile::exists(raw)) {
        QFile file(raw);
        file.open(QIODevice::WriteOnly);
        moviekit::FrameRenderer renderer;
        moviekit::ResultCode rc = 0;
        for (int i = 0; i < kFrames; ++i) {
            const imaging::Bitmap frame =
                renderer.renderMovie(*project().theMovie(), i * 100, {}, imaging::PixelLayout::ARGB, &rc);
            file.write(reinterpret_cast<const char*>(frame.data()), qint64(frame.byteCount()));
        }
    }
    // Rawvideo has no header. The pixel format, size and rate placed before -i therefore describe
    // the input file. The options placed after -i apply to the output.
    QStringList arguments{"-v",
                          "error",
                          "-y",
                          "-f",
                          "rawvideo",
                          "-pix_fmt",
                          "argb",
                          "-s",
                          QStringLiteral("%1x%2").arg(kWidth).arg(kHeight),
                          "-r",
                          QString::number(kRate),
                          "-i",
                          raw,
                          "-c:v",
                          s.encoder};
    // Each option becomes a flag and its value. For example, a key "preset" is passed as "-preset"
    // followed by the value's string.
    for (auto it = s.encoderOptions.begin(); it != s.encoderOptions.end(); ++it)
        arguments << "-" + it.key() << it.value().toString();
    arguments << "-pix_fmt" << s.pixelFormat << "-f" << s.muxer << scratch().filePath("cli." + s.extension);
    // The timer covers starting the ffmpeg program and waiting for it, but not writing the raw
    // file above.
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start("ffmpeg", arguments);
    // The wait gives up after 600000 ms, ten minutes. A timeout or a nonzero exit returns 0, which
    // the caller takes as having no ffmpeg figure.
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        return 0;
    return double(timer.nsecsElapsed()) / 1e9;
}

void BM_Export1080p(benchmark::State& state, const char* id) {
    const moviekit::ExportSetting s = setting(QString::fromLatin1(id));
    FWTMovie& movie = project();
    double seconds = 0;
    for (auto _ : state) {
        FWTExportController controller(&movie, nullptr, false, s);
        Waiter waiter;
        controller.setDelegate(&waiter);
        QElapsedTimer timer;
        // The timer starts after the controller is built and its delegate set, so only the export
        // itself and the waiting are counted.
        timer.start();
        controller.exportToFile(scratch().filePath("ours." + s.extension));
        // Each processEvents call waits up to 50 ms for events. The loop therefore neither spins
        // nor misses the delegate call that sets done.
        while (!waiter.done)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        seconds += double(timer.nsecsElapsed()) / 1e9;
        if (!waiter.ok) {
            state.SkipWithError("export failed");
            return;
        }
    }
    // For example, 2 iterations of 12 frames taking 1.2 s in all give 24 / 1.2 = 20 frames per
    // second.
    const double ours = kFrames * double(state.iterations()) / seconds;
    // ffmpeg runs once, after the benchmark loop, so its time stays out of the benchmark's own
    // timing.
    const double cli = ffmpegSeconds(s);
    state.counters["frames_per_s"] = ours;
    if (cli > 0) {
        state.counters["ffmpeg_frames_per_s"] = kFrames / cli;
        // A value below 1 means our export is slower. For example, 20 fps against 12 frames in 0.4
        // s (30 fps) gives 0.67.
        state.counters["vs_ffmpeg"] = ours / (kFrames / cli);
    }
    state.SetLabel(s.encoder.toStdString());
}
// BENCHMARK_CAPTURE passes the id string as the extra argument. Iterations(2) fixes the count
// instead of letting the library choose it.
BENCHMARK_CAPTURE(BM_Export1080p, H264, "com.draxo.Framewright.Export.H264")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(BM_Export1080p, PhotoJPEG, "com.draxo.Framewright.Export.PhotoJPEG")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(BM_Export1080p, ProRes, "com.draxo.Framewright.Export.ProRes")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// A GIF of 200 frames at 640×480 (moving gradients): seconds and the growth of the process's
// peak resident memory, beside the ffmpeg program making a GIF with one global palette
// (palettegen, then paletteuse with dithering) from the same raw frames.
QImage gifFrame(unsigned i) {
    // Red moves by 3 and green by 1 per frame, and blue stays fixed. For example, red at x = 100
    // is 250 in frame 50 and (100 + 180) & 0xFF = 24 in frame 60.
    QImage image(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < 480; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < 640; ++x)
            row[x] = qRgb((x + int(i) * 3) & 0xFF, (y + int(i)) & 0xFF, ((x ^ y) >> 2) & 0xFF);
    }
    return image;
}

// ru_maxrss is a high-water mark in kilobytes on Linux. Growth therefore counts only memory above
// the highest peak of earlier benchmarks in the same run, and it can read 0.
long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_Gif200Frames(benchmark::State& state) {
    constexpr unsigned kGifFrames = 200;
    const long before = peakResidentKiB();
    double seconds = 0;
    for (auto _ : state) {
        FWTGifExporter exporter(QUrl::fromLocalFile(scratch().filePath("ours.gif")));
        bool done = false, ok = false;
        QElapsedTimer timer;
        timer.start();
        exporter.exportImages(kGifFrames, 25, gifFrame, [&](bool success) { done = true, ok = success; });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        seconds += double(timer.nsecsElapsed()) / 1e9;
        if (!ok) {
            state.SkipWithError("GIF export failed");
            return;
        }
    }
    // With Iterations(1), this average is the time of the single export.
    const double ours = seconds / double(state.iterations());
    const QString raw = scratch().filePath("gif-frames.rgba");
    {
        QFile file(raw);
        file.open(QIODevice::WriteOnly);
        for (unsigned i = 0; i < kGifFrames; ++i) {
            const QImage frame = gifFrame(i).convertToFormat(QImage::Format_RGB888);
            for (int y = 0; y < frame.height(); ++y)
                file.write(reinterpret_cast<const char*>(frame.constScanLine(y)), 640 * 3);
        }
    }
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    // split sends the frames two ways. palettegen builds one palette from all of them, and
    // paletteuse maps every frame to it with Floyd–Steinberg dithering.
    process.start("ffmpeg", {"-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "640x480", "-r", "25",
                             "-i", raw, "-filter_complex",
                             "split[a][b];[a]palettegen=stats_mode=full[p];[b][p]paletteuse=dither=floyd_steinberg",
                             scratch().filePath("cli.gif")});
    const bool cliOk = process.waitForFinished(600000) && process.exitCode() == 0;
    const double cli = double(timer.nsecsElapsed()) / 1e9;
    state.counters["seconds"] = ours;
    state.counters["peak_rss_growth_MiB"] = double(peakResidentKiB() - before) / 1024.0;
    if (cliOk) {
        state.counters["ffmpeg_seconds"] = cli;
        // This ratio is taken on seconds rather than rates, so it is inverted relative to the
        // export benchmarks.
        state.counters["vs_ffmpeg"] = cli / ours; // above 1: faster than ffmpeg
    }
}
BENCHMARK(BM_Gif200Frames)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // The progress sheet is a widget: an application without a display serves.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the benchmark flags, so anything left over is unknown and
    // ends the program with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
