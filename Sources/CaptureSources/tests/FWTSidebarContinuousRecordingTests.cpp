// The continuous-recording panel's logic without a window: the time limit it gives the
// controller in seconds and frames mode, the frames countdown on the controller's clock,
// the movie's frame rate changing, and the texts while not recording.
#include "FWTCaptureTestSupport.h"
#include "FWTMovieConstants.h"
#include "FWTSidebarContinuousRecordingController.h"

#include "NotificationCenter.h"

using namespace capturetest;

namespace {

struct Panel : ::testing::Test {
    Panel() { panel.setCaptureSourceController(window.controller.get()); }
    ~Panel() override { panel.setCaptureSourceController(nullptr); }
    double limit() const { return window.controller->maxRecordingTime(); }

    // Tests run side by side: each has its own project file.
    Window window{64, 48, 12,
                  QStringLiteral("panel-%1.mov").arg(::testing::UnitTest::GetInstance()->current_test_info()->name())};
    FWTSidebarContinuousRecordingController panel;
};

} // namespace

TEST_F(Panel, SecondsAndFramesBecomeTheTimeLimit) {
    EXPECT_EQ(panel.selectedContinuousRecordingModeType(), 0);
    EXPECT_DOUBLE_EQ(panel.continuousRecordingValue(), 3);
    EXPECT_DOUBLE_EQ(limit(), 3.0);
    panel.setSelectedContinuousRecordingModeType(1);
    EXPECT_DOUBLE_EQ(limit(), 0.25);                 // 3 frames at 12 per second
    panel.setSelectedContinuousRecordingModeType(7); // no such mode: unchanged
    EXPECT_EQ(panel.selectedContinuousRecordingModeType(), 1);

    // The movie's rate changes: frames mode follows.
    panel.setContinuousRecordingValue(10);
    window.movie.setMovieFrameRate(24);
    platform::NotificationCenter::defaultCenter().postNotificationName(FWTMovieSettingsDidChangeNotification,
                                                                       &window.movie);
    EXPECT_DOUBLE_EQ(limit(), 10.0 / 24);
}

TEST_F(Panel, FramesCountDownOneStepPerFrameAndStayAtZero) {
    panel.setSelectedContinuousRecordingModeType(1);
    panel.setContinuousRecordingValue(10);
    EXPECT_EQ(panel.countDownString(), QStringLiteral("Single"));
    window.controller->setIsLiveRecordingMode(true);
    EXPECT_EQ(panel.countDownString(), QStringLiteral("Continuous"));

    panel.setIsRecording(true);
    QStringList shown;
    for (int step = 0; step < 12; ++step) {
        window.clock->advanceSeconds(1.0 / 13); // one step per 1 ÷ (12 + 1) s
        shown << panel.countDownString();
    }
    EXPECT_EQ(shown.first(), QStringLiteral("9 frames remaining"));
    EXPECT_EQ(shown[9], QStringLiteral("0 frames remaining"));
    EXPECT_EQ(shown.last(), QStringLiteral("0 frames remaining"));
    panel.setIsRecording(false);
    EXPECT_EQ(panel.countDownString(), QStringLiteral("Continuous"));
}

TEST_F(Panel, SecondsCountDownFromTheWholeLimitWithoutASession) {
    panel.setIsRecording(true);
    window.clock->advanceSeconds(0.1);
    EXPECT_EQ(panel.countDownString(), QStringLiteral("Running: 00:00:03.0"));
}

TEST_F(Panel, FollowsTheSelectedSourcesRecording) {
    window.selectScripted();
    EXPECT_FALSE(panel.isRecording());
    window.scripted()->setIsLiveRecording(true);
    EXPECT_TRUE(panel.isRecording());
    window.scripted()->setIsLiveRecording(false);
    EXPECT_FALSE(panel.isRecording());
}
