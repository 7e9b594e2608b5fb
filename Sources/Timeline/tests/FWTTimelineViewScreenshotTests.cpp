// A photograph of the timeline and its label column: a 200-frame project at 12 frames per
// second with markers, a soundtrack and a cue video, magnified around the pointer, written to
// build/test-artifacts/timeline/. The media files are made by the ffmpeg program.
#include "FWTTimelineViewTestSupport.h"

#include "FWTTrackLabelView.h"

#include "FWTSoundTrack.h"
#include "FWTVideoTrack.h"

#include "DXImage.h"

#include <QHBoxLayout>

using namespace fwtimelinetest;

namespace {

bool runFfmpeg(const QStringList& arguments) {
    const QString ffmpeg = platform::testing::findTool(QStringLiteral("ffmpeg"));
    EXPECT_FALSE(ffmpeg.isEmpty()) << "ffmpeg is needed (scripts/install-deps installs it)";
    if (ffmpeg.isEmpty())
        return false;
    QProcess process;
    process.start(ffmpeg, QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + arguments);
    const bool ok = process.waitForFinished(60000) && process.exitCode() == 0;
    EXPECT_TRUE(ok) << process.readAllStandardError().toStdString();
    return ok;
}

// The hue family of a colour, for telling bands apart.
bool greenish(const QColor& c) { return c.green() > c.red() + 15 && c.green() > c.blue(); }

bool bluish(const QColor& c) { return c.blue() > c.red() + 15; }

} // namespace

TEST(TimelineScreenshot, ATwoHundredFrameProjectWithMarkersSoundAndCueVideo) {
    MagnificationDefaults defaults(true, 1.0);
    // Tracks render thumbnails when this default is on as they are made (as the program's
    // factory defaults have it).
    platform::UserDefaults::standardUserDefaults().registerDefaults({{FWTDisplayThumbnailsDefaultKey, true}});
    Document doc(12, 160, 120);
    // Twenty scenes of ten frames, each its own colour.
    for (int scene = 0; scene < 20; ++scene)
        doc.capture(10, uint8_t(40 + scene * 9), uint8_t(200 - scene * 7), uint8_t(90 + (scene * 53) % 150));
    ASSERT_EQ(doc.movie.frameCount(), 200u);
    doc.movie.deselect();
    doc.movie.setCutPoint(62);
    doc.movie.setSelectionStart(40);
    doc.movie.setSelectionEnd(48);

    const QString sound = artifacts() + "/soundtrack.wav";
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=220:duration=18", "-af",
                           "volume='0.2+0.8*abs(sin(t*1.7))':eval=frame", "-ar", "22050", "-ac", "1", sound}));
    ASSERT_EQ(doc.movie.importMediaFromFilePath(sound, FWTMovieTrack::SoundTrackRole, 0, false, false), 0);
    const QString cue = artifacts() + "/cue.mov";
    // With a sound of its own: the band shows its waveform in the magnified zone, where the
    // pictures fade out.
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=12:duration=10", "-f", "lavfi", "-i",
                           "sine=frequency=440:duration=10", "-af", "volume='abs(sin(t*3))':eval=frame", "-c:v",
                           "mjpeg", "-q:v", "5", "-c:a", "pcm_s16le", "-shortest", cue}));
    ASSERT_EQ(doc.movie.importMediaFromFilePath(cue, FWTMovieTrack::CueVideoSyncRole, 0, false, false), 0);
    ASSERT_TRUE(doc.movie.hasSoundTrack());
    ASSERT_TRUE(doc.movie.hasCueVideoTrack());
    doc.addMarker(0, 36, QStringLiteral("Opening"), 1, QStringLiteral("Titles and the first walk"));
    doc.addMarker(70, 110, QStringLiteral("Jump"), 3);
    doc.addMarker(150, 190, QStringLiteral("Landing"), 5);

    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* labels = new FWTTrackLabelView(&window);
    auto* timeline = new FWTTimelineView(&window);
    layout->addWidget(labels);
    layout->addWidget(timeline);
    labels->setTimelineView(timeline);
    timeline->setKeyWindowOverride(true);
    // The window takes the height the timeline asks for.
    timeline->setAdjustHeightHandler([&](double h) { window.resize(window.width(), int(std::ceil(h))); });
    window.resize(1000, 200);
    window.show();
    timeline->setStopMotionMovie(&doc.movie);
    labels->setStopMotionMovie(&doc.movie);
    platform::testing::spinOnce();

    // Magnified around frame 58, as under a resting pointer.
    timeline->setLastMouseMovedPoint(QPointF(48 + 8 * 57 + 2, 40));
    timeline->setMagnifying(true);
    timeline->magnificationAnimation()->setCurrentTime(500);
    timeline->magnificationAnimation()->stop();
    timeline->validateMagnificationFactor();
    timeline->relayoutFrames(timeline->lastMouseMovedPoint());

    // Paint until the thumbnails on show have arrived.
    FWTCaptureTrack* capture = doc.movie.theCaptureTrack();
    auto* cueTrack = dynamic_cast<FWTVideoTrack*>(doc.movie.firstTrackForRole(FWTMovieTrack::CueVideoSyncRole));
    ASSERT_NE(cueTrack, nullptr);
    const auto ready = [&] {
        QImage scratch(timeline->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter p(&scratch);
        timeline->drawRect(p, timeline->visibleRect());
        for (int frame = 56; frame <= 61; ++frame)
            if (!capture->thumbnailAtFrame(frame, false))
                return false;
        // Every second starts a piece of the cue band.
        for (int second = 0; second <= 8; ++second)
            if (!cueTrack->thumbnailAtTime(second, false))
                return false;
        return true;
    };
    EXPECT_TRUE(platform::testing::spinUntil(ready, std::chrono::seconds(20)));
    timeline->viewport()->repaint();

    const QImage shot = window.grab().toImage();
    const QString path = artifacts() + "/timeline-200-frames.png";
    ASSERT_TRUE(shot.save(path)) << path.toStdString();

    // The bands are where the geometry puts them, in their colours.
    const Picture picture(*timeline);
    picture.save(QStringLiteral("timeline-content"));
    const QRectF soundBand = timeline->rectForSoundTrack();
    const QRectF cueBand = timeline->rectForCueVideoTrack();
    const double x = timeline->frameSlots().rect(100).x();
    EXPECT_TRUE(greenish(picture.at(x, soundBand.y() + soundBand.height() - 5)));
    EXPECT_TRUE(bluish(picture.at(timeline->frameSlots().rect(100).x() + 3, cueBand.y() + 2.5)));
    // The marker band shows the second marker's colour (green) under frame 90.
    const QColor marker = picture.at(timeline->frameSlots().rect(90).x(), timeline->rectForMarkers().y() + 6);
    EXPECT_TRUE(greenish(marker));
}
