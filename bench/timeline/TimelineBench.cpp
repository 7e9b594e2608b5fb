// The timeline at growing movie lengths: what a pointer move costs (with the hit test under
// the pointer at 100 000 frames) (the slot row laid out
// again and the two bands around the old and new pointer repainted) and what a full repaint
// of the visible strip costs, with magnification on and a soundtrack's waveform under the
// frames. Both should stay flat as the movie grows; each is reported beside a blit of a
// picture as large as the strip (the floor for putting those pixels anywhere).
#include "FWTTimelineView.h"

#include "FWTMovie.h"
#include "FWTMovieConstants.h"
#include "FWTMoviePreset.h"
#include "FWTMovieWindowDelegate.h"
#include "FWTSoundTrack.h"

#include "Bitmap.h"
#include "Image.h"
#include "UndoManager.h"
#include "UserDefaults.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QVariantAnimation>

#include <cmath>
#include <memory>

namespace {

class QuietWindow : public FWTMovieWindowDelegate {
public:
    void beginGroupedProgressMode(const QString&) override {}
    void setProgress(double, int, int) override {}
    void endGroupedProgressMode() override {}
    bool askUserIfOpenNewerFWTDocument(const QString&) override { return false; }
    void showAlert(const QString&, const QString&, const QString&) override {}
    void setupCaptureSource() override {}
    void updateCueVideoTextureView() override {}
    void saveDocument() override {}
};

// A mono 16-bit WAV of a swelling tone, `seconds` long.
QByteArray toneWav(double seconds) {
    const int rate = 8000;
    QByteArray pcm;
    for (int i = 0; i < int(seconds * rate); ++i) {
        const double t = double(i) / rate;
        const auto v = int16_t(12000 * std::abs(std::sin(t * 1.3)) * std::sin(2 * M_PI * 220 * t));
        pcm.append(char(v & 0xff));
        pcm.append(char((v >> 8) & 0xff));
    }
    QByteArray wav("RIFF");
    const auto le32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wav.append(char((v >> (8 * i)) & 0xff));
    };
    const auto le16 = [&](uint16_t v) {
        wav.append(char(v & 0xff));
        wav.append(char(v >> 8));
    };
    le32(uint32_t(36 + pcm.size()));
    wav.append("WAVEfmt ");
    le32(16);
    le16(1);
    le16(1);
    le32(rate);
    le32(rate * 2);
    le16(2);
    le16(16);
    wav.append("data");
    le32(uint32_t(pcm.size()));
    wav.append(pcm);
    return wav;
}

// A project of `frames` frames at 25 fps with a soundtrack under its first minute, shown in
// a 1200-point timeline magnified in its middle.
struct Fixture {
    explicit Fixture(int frames) {
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        defaults.setBool(true, FWTTimelineMagnificationDefaultsKey);
        defaults.setDouble(1.0, FWTTimelineZoomFactorDefaultsKey);
        undo.setGroupsByEvent(false);
        movie.setUndoManager(&undo);
        movie.setWindowController(&window);
        const QVariantMap settings{{FWTDocumentSettingWidth, 64},
                                   {FWTDocumentSettingHeight, 48},
                                   {FWTDocumentSettingFrameRate, 25},
                                   {FWTDocumentSettingPixelAspectRatio, 1.0},
                                   {FWTDocumentSettingStartTimeCode, QStringLiteral("00:00:00:00")}};
        movie.createQTMovieWithSettings(std::make_shared<FWTMoviePreset>(settings), dir.filePath("bench.mov"), false);
        imaging::Bitmap bitmap(64, 48, imaging::PixelLayout::ARGB);
        bitmap.fill({120, 140, 160, 255});
        undo.beginUndoGrouping();
        movie.insertFrame(imaging::Image::fromBitmap(std::move(bitmap)), 1.0, unsigned(frames), false);
        undo.endUndoGrouping();
        QFile wav(dir.filePath("tone.wav"));
        wav.open(QIODevice::WriteOnly);
        wav.write(toneWav(60));
        wav.close();
        movie.importMediaFromFilePath(wav.fileName(), FWTMovieTrack::SoundTrackRole, 0, false, false);
        movie.deselect();

        view.resize(1200, 180);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
        view.setKeyWindowOverride(true);
        view.setStopMotionMovie(&movie);
        view.setMagnifying(true);
        view.magnificationAnimation()->setCurrentTime(500);
        view.magnificationAnimation()->stop();
        view.validateMagnificationFactor();
        // In the middle of the movie, where a long strip is scrolled to.
        view.scrollToX(frames * 4.0);
        movie.setCutPoint(frames / 2);
        image = QImage(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }
    ~Fixture() { movie.closeDocument(); }

    // One pointer move to `x` (content points): relayout and the two bands repainted.
    void pointerMove(double x) {
        const double old = view.lastMouseMovedPoint().x();
        view.setLastMouseMovedPoint(QPointF(x, 40));
        view.relayoutFrames(view.lastMouseMovedPoint());
        const double w = view.frameSlots().windowWidth() + 76;
        QPainter p(&image);
        for (double centre : {old, x})
            view.drawRect(p, QRectF(centre - w / 2, 0, w, view.visibleRect().height()));
    }

    QTemporaryDir dir;
    platform::UndoManager undo;
    QuietWindow window;
    FWTMovie movie;
    FWTTimelineView view;
    QImage image;
};

// What it costs to blit a picture as large as the visible strip (nanoseconds).
double blitNanoseconds(const QSize& size) {
    QImage source(size, QImage::Format_ARGB32_Premultiplied);
    source.fill(QColor(80, 82, 88));
    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer clock;
    clock.start();
    const int rounds = 200;
    for (int i = 0; i < rounds; ++i) {
        QPainter p(&target);
        p.drawImage(0, 0, source);
    }
    return double(clock.nsecsElapsed()) / rounds;
}

void BM_PointerMove(benchmark::State& state) {
    Fixture f(int(state.range(0)));
    const double left = f.view.visibleRect().x() + 100;
    double x = left;
    QElapsedTimer clock;
    clock.start();
    int64_t moves = 0;
    for (auto _ : state) {
        x = x > left + 900 ? left : x + 7;
        f.pointerMove(x);
        benchmark::ClobberMemory();
        ++moves;
    }
    const double perMove = double(clock.nsecsElapsed()) / std::max<int64_t>(moves, 1);
    state.counters["vs_blit"] = perMove / blitNanoseconds(f.image.size());
}

void BM_PaintVisibleStrip(benchmark::State& state) {
    Fixture f(int(state.range(0)));
    f.pointerMove(f.view.visibleRect().x() + 600);
    QElapsedTimer clock;
    clock.start();
    int64_t paints = 0;
    for (auto _ : state) {
        QPainter p(&f.image);
        f.view.drawRect(p, f.view.visibleRect());
        benchmark::ClobberMemory();
        ++paints;
    }
    const double perPaint = double(clock.nsecsElapsed()) / std::max<int64_t>(paints, 1);
    state.counters["vs_blit"] = perPaint / blitNanoseconds(f.image.size());
}

// One hover step as the pointer crosses the strip: the hit test under it, the relayout and
// the two repainted bands.
void BM_HitTestAndHover(benchmark::State& state) {
    Fixture f(int(state.range(0)));
    const double left = f.view.visibleRect().x() + 100;
    double x = left;
    int hits = 0;
    QElapsedTimer clock;
    clock.start();
    int64_t moves = 0;
    for (auto _ : state) {
        x = x > left + 900 ? left : x + 7;
        hits += f.view.indexOfFrameAtPoint(QPointF(x, 40), false, true) >= 0;
        f.pointerMove(x);
        benchmark::ClobberMemory();
        ++moves;
    }
    benchmark::DoNotOptimize(hits);
    const double perMove = double(clock.nsecsElapsed()) / std::max<int64_t>(moves, 1);
    state.counters["vs_blit"] = perMove / blitNanoseconds(f.image.size());
}

BENCHMARK(BM_HitTestAndHover)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PointerMove)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintVisibleStrip)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Painting needs a GUI application but no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings of this run stay out of the user's.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
