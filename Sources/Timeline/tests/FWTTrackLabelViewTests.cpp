// The label column beside the timeline: which buttons show, where they sit against the
// timeline's rows, and what pressing them changes.
#include "FWTTimelineViewTestSupport.h"

#include "FWTTrackLabelButton.h"
#include "FWTTrackLabelView.h"

#include "FWTSoundTrack.h"

#include "MovieTypes.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>

using namespace fwtimelinetest;

namespace {

class TrackLabels : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        labels = new FWTTrackLabelView(&window);
        timeline = new FWTTimelineView(&window);
        layout->addWidget(labels);
        layout->addWidget(timeline);
        labels->setTimelineView(timeline);
        timeline->setKeyWindowOverride(true);
        window.resize(700, 200);
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.show();
        doc.capture(30);
        timeline->setStopMotionMovie(&doc.movie);
        labels->setStopMotionMovie(&doc.movie);
    }
    // A button's place in the column's unflipped points.
    QRectF placed(const QWidget* button) const {
        const QRect g = button->geometry();
        return QRectF(g.x(), labels->height() - g.y() - g.height(), g.width(), g.height());
    }
    FWTSoundTrack* addSoundTrack() {
        auto* track = dynamic_cast<FWTSoundTrack*>(
            doc.movie.createTrackForRole(FWTMovieTrack::SoundTrackRole, moviekit::MediaType::Sound, true));
        doc.movie.updateHasSoundTrack();
        return track;
    }

    MagnificationDefaults defaults{true, 1.0};
    Document doc{25};
    QWidget window;
    FWTTrackLabelView* labels = nullptr;
    FWTTimelineView* timeline = nullptr;
};

// The whole-point rectangle around (x, y, w, h), as the column places its buttons.
QRectF integral(double x, double y, double w, double h) {
    return QRectF(std::floor(x), std::floor(y), std::ceil(x + w) - std::floor(x), std::ceil(y + h) - std::floor(y));
}

} // namespace

TEST_F(TrackLabels, OnlyTheClockShowsForAMovieWithJustItsFrames) {
    EXPECT_TRUE(labels->clockButton()->isVisible());
    EXPECT_FALSE(labels->soundButton()->isVisible());
    EXPECT_FALSE(labels->rotoscopeButton()->isVisible());
    EXPECT_FALSE(labels->minimizeButton()->isVisible());
    const QRectF ruler = timeline->rectForRuler();
    const double s = timeline->horizontalScrollBar()->isVisible() ? timeline->horizontalScrollBar()->height() : 0;
    // The ruler's middle is at half a point: the button covers it with 15 whole points.
    EXPECT_EQ(placed(labels->clockButton()), integral(0, s + ruler.y() + ruler.height() / 2 + 2, 22, 14));
    EXPECT_EQ(placed(labels->clockButton()).height(), 15);
}

TEST_F(TrackLabels, TheFirstMarkerMovesEveryButtonUpByThirteen) {
    const QRectF before = placed(labels->clockButton());
    doc.addMarker(3, 6, QStringLiteral("Here"), 2);
    EXPECT_EQ(placed(labels->clockButton()).y(), before.y() + 13);
}

TEST_F(TrackLabels, ASoundTrackBringsItsMuteButtonAndTheMinimiseButton) {
    FWTSoundTrack* sound = addSoundTrack();
    ASSERT_NE(sound, nullptr);
    ASSERT_TRUE(doc.movie.hasSoundTrack());
    EXPECT_TRUE(labels->soundButton()->isVisible());
    EXPECT_TRUE(labels->minimizeButton()->isVisible());
    const QRectF row = timeline->rectForSoundTrack();
    EXPECT_EQ(row.height(), 43);
    const double s = timeline->horizontalScrollBar()->isVisible() ? timeline->horizontalScrollBar()->height() : 0;
    EXPECT_EQ(placed(labels->soundButton()), integral(0, s + row.y() + row.height() / 2 - 10, 22, 18));

    // Pressing it mutes the track; the timeline's band follows the track.
    EXPECT_TRUE(timeline->soundtrackPlaybackEnabled());
    labels->soundButton()->click();
    EXPECT_FALSE(sound->playbackEnabled());
    EXPECT_FALSE(timeline->soundtrackPlaybackEnabled());
    sound->setPlaybackEnabled(true);
    EXPECT_FALSE(labels->soundButton()->isChecked());

    // Minimised rows are 19 high and the button follows its row.
    labels->minimizeButton()->click();
    EXPECT_TRUE(labels->minimizeTimelineHeight());
    EXPECT_EQ(timeline->rectForSoundTrack().height(), 19);
    const QRectF low = timeline->rectForSoundTrack();
    EXPECT_EQ(placed(labels->soundButton()).y(), std::floor(s + low.y() + low.height() / 2 - 10));

    // The document keeps the state under its stored name, and a restored state takes effect.
    QVariantMap state;
    labels->saveToDocumentStateDict(state);
    const QVariantMap entry = state.value(labels->stateStorageKey()).toMap();
    EXPECT_EQ(entry.value(QStringLiteral("Minimize Timeline Height")), QVariant(true));
    labels->setMinimizeTimelineHeight(false);
    EXPECT_EQ(timeline->rectForSoundTrack().height(), 43);
    labels->restoreFromDocumentStateDict(state);
    EXPECT_TRUE(labels->minimizeTimelineHeight());
    EXPECT_EQ(timeline->rectForSoundTrack().height(), 19);
}

TEST_F(TrackLabels, TheClockSwitchesTheMovieAndTheTimelineToFrameNumbers) {
    labels->clockButton()->click();
    EXPECT_TRUE(doc.movie.isTimeUnitFrames());
    EXPECT_TRUE(timeline->isTimeUnitFrames());
    doc.movie.setIsTimeUnitFrames(false);
    EXPECT_FALSE(labels->clockButton()->isChecked());
    EXPECT_FALSE(timeline->isTimeUnitFrames());
}

TEST_F(TrackLabels, DisconnectingLeavesOnlyTheClock) {
    addSoundTrack();
    labels->setStopMotionMovie(nullptr);
    EXPECT_FALSE(labels->soundButton()->isVisible());
    EXPECT_FALSE(labels->minimizeButton()->isVisible());
    // No observation is left: a change of the movie reaches nothing.
    doc.movie.setIsTimeUnitFrames(true);
    EXPECT_FALSE(labels->clockButton()->isChecked());
}
