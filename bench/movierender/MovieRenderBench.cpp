// Figures of the movie toolbox's picture and sound engine:
// - composite (two layers, the front one straight alpha at an offset) + encode with the
//   authored export setting, frames/s at 1280×720 and 1920×1080; the same raw frames encoded
//   by the ffmpeg program with the same encoder settings in the same run, and our speed as
//   a ratio of its speed ("vs_ffmpeg");
// - the waveform source (8-bit mono) of five minutes of 44.1 kHz stereo sound.
#include "ExportSettingsFile.h"
#include "FrameRenderer.h"
#include "ImageDescription.h"
#include "Movie.h"
#include "MovieExporter.h"
#include "SoundDescription.h"
#include "SoundMixer.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>

using namespace moviekit;

namespace {

// Times exporting a two-layer raw ARGB movie with an export setting read from the resource
// settings file, at two frame sizes. After the timed loop, the same composited frames are rendered
// once into a raw file per width, and the ffmpeg program encodes that file with the setting's
// encoder, encoder options, pixel format and muxer; the ratio of the two frame rates is then
// reported. A second benchmark builds five minutes of 44.1 kHz stereo PCM in one sample and times
// SoundMixer::waveformSamples over the track.
constexpr int kFrames = 20;

QTemporaryDir& scratch() {
    static QTemporaryDir dir(QDir::tempPath() + "/fw-movierender-bench-XXXXXX");
    return dir;
}

// The settings file is read and searched by ID on every call; each benchmark run calls this once.
ExportSetting setting() {
    const auto file = ExportSettingsFile::fromFile(QStringLiteral(FW_RESOURCES_DIR "/ExportSettings/Export.qecs"));
    return *file->settingForID("com.draxo.Framewright.Export.Default");
}

// Pixel bytes are alpha, then red from the column plus 7 per frame, green from the row, and blue
// from 13 per frame, each masked to 8 bits. For example, pixel 1925 at width 1920 is column 5, row
// 1.
void addLayer(Movie& movie, int width, int height, uint8_t alpha, int16_t layer, int16_t mode, double dx) {
    Track* track = movie.newTrack(QSizeF(width, height), 0);
    track->newMedia(MediaType::Video, movie.timeScale());
    track->media()->setGraphicsMode(mode, RGBColor{0x8000, 0x8000, 0x8000});
    track->setLayer(layer);
    track->setMatrix(Matrix::translation(dx, 0));
    const SampleDescription description =
        ImageDescription::rawARGB(uint16_t(width), uint16_t(height)).toSampleDescription();
    QByteArray pixels(width * height * 4, Qt::Uninitialized);
    for (int i = 0; i < kFrames; ++i) {
        for (int p = 0; p < width * height; ++p) {
            pixels[4 * p] = char(alpha);
            pixels[4 * p + 1] = char((p % width + i * 7) & 0xFF);
            pixels[4 * p + 2] = char((p / width) & 0xFF);
            pixels[4 * p + 3] = char((i * 13) & 0xFF);
        }
        TimeValue t = 0;
        track->media()->addSample(pixels, 100, description, 0, &t);
        track->insertMedia(-1, t, 100);
    }
}

std::unique_ptr<Movie> makeMovie(int width, int height) {
    std::unique_ptr<Movie> movie = Movie::newMovie(2500);
    // The back layer is full size and copied; the front layer is half size, layer 0, straight
    // alpha and moved right by width / 4, so at 1280×720 a 640×360 picture sits at x = 320.
    addLayer(*movie, width, height, 255, 1, GraphicsMode::Copy, 0);
    addLayer(*movie, width / 2, height / 2, 160, 0, GraphicsMode::StraightAlpha, width / 4.0);
    return movie;
}

// Seconds the ffmpeg program takes to encode the movie's composited frames from a raw file.
double ffmpegSeconds(const Movie& movie, int width, int height, const ExportSetting& s) {
    // The raw file is named by width, so each size renders once and later runs reuse it without
    // rendering again.
    const QString raw = scratch().filePath(QStringLiteral("frames-%1.argb").arg(width));
    if (!QFile::exists(raw)) {
        QFile file(raw);
        file.open(QIODevice::WriteOnly);
        FrameRenderer renderer;
        ResultCode rc = Result::NoError;
        for (int i = 0; i < kFrames; ++i) {
            // A time of i * 100 picks frame i, as each frame spans 100 units of the 2500 scale; -r
            // 25 below gives ffmpeg the same rate.
            const imaging::Bitmap frame = renderer.renderMovie(movie, i * 100, {}, imaging::PixelLayout::ARGB, &rc);
            file.write(reinterpret_cast<const char*>(frame.data()), qint64(frame.byteCount()));
        }
    }
    QStringList arguments{
        "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "argb", "-s", QStringLiteral("%1x%2").arg(width).arg(height),
        "-r", "25",    "-i", raw,  "-c:v",     s.encoder};
    // Each encoder option becomes a "-key value" pair, placed before the output pixel format and
    // muxer.
    for (auto it = s.encoderOptions.begin(); it != s.encoderOptions.end(); ++it) {
        arguments << "-" + it.key() << it.value().toString();
    }
    arguments << "-pix_fmt" << s.pixelFormat << "-f" << s.muxer << scratch().filePath("cli." + s.extension);
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start("ffmpeg", arguments);
    // The wait is capped at 300000 ms; a timeout or a nonzero exit returns 0, and the caller then
    // leaves out the ffmpeg counters. The measured time includes the program's start.
    if (!process.waitForFinished(300000) || process.exitCode() != 0) {
        return 0;
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

void BM_CompositeAndEncode(benchmark::State& state) {
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    const ExportSetting s = setting();
    std::unique_ptr<Movie> movie = makeMovie(width, height);
    MovieExporter exporter(s);
    const QString path = scratch().filePath("ours." + s.extension);
    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (exporter.exportMovie(*movie, path, 0, kFrames * 100) != Result::NoError) {
            state.SkipWithError("export failed");
            return;
        }
        seconds += double(timer.nsecsElapsed()) / 1e9;
    }
    // Frames per second across all runs: 2 iterations of 20 frames in 1.6 s gives 25.
    const double ours = kFrames * double(state.iterations()) / seconds;
    const double cli = ffmpegSeconds(*movie, width, height, s);
    state.counters["frames_per_s"] = ours;
    if (cli > 0) {
        state.counters["ffmpeg_frames_per_s"] = kFrames / cli;
        // Above 1 means our export produced frames faster than the ffmpeg program did.
        state.counters["vs_ffmpeg"] = ours / (kFrames / cli);
    }
    state.SetLabel(s.encoder.toStdString());
}
BENCHMARK(BM_CompositeAndEncode)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_WaveformOfFiveMinutes(benchmark::State& state) {
    const int rate = 44100;
    // 300 seconds at 44,100 frames a second is 13,230,000 frames; at two 16-bit channels each,
    // that is 52,920,000 bytes.
    const int frames = rate * 300;
    std::unique_ptr<Movie> movie = Movie::newMovie(600);
    Track* track = movie->newTrack(QSizeF(), 1.0);
    track->newMedia(MediaType::Sound, rate);
    QByteArray pcm(qsizetype(frames) * 4, Qt::Uninitialized);
    for (int i = 0; i < frames; ++i) {
        // A sine of amplitude 12000 with a step of 0.0627 radians per frame; the right channel is
        // the negated left.
        const auto v = int16_t(std::lround(std::sin(i * 0.0627) * 12000));
        qToLittleEndian<int16_t>(v, pcm.data() + 4 * i);
        qToLittleEndian<int16_t>(int16_t(-v), pcm.data() + 4 * i + 2);
    }
    TimeValue at = 0;
    track->media()->addSample(pcm.constData(), pcm.size(), 1, frames,
                              SoundDescription::pcm16LittleEndian(2, rate).toSampleDescription(), 0, &at);
    track->insertMedia(0, at, frames);
    QByteArray wave;
    for (auto _ : state) {
        SoundMixer::waveformSamples(*track, 0, &wave);
        benchmark::DoNotOptimize(wave.data());
    }
    // kIsRate divides by the elapsed time, so this gives seconds of sound processed per second.
    state.counters["sound_seconds_per_s"] =
        benchmark::Counter(300.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WaveformOfFiveMinutes)->Unit(benchmark::kMillisecond);

} // namespace
