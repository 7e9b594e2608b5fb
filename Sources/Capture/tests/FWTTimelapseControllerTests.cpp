// The time lapse against a manual clock: intervals and units, the countdown text, the first
// shot at once and the next ones on time, the minimum interval, the loss of the source, and
// the idle inhibitor held while any time lapse runs.
#include "FWTCaptureTestSupport.h"
#include "FWTStartStopStringTransformer.h"

#include "IdleInhibitor.h"
#include "NotificationCenter.h"

namespace {

using namespace capturetest;

// Every test starts with Camera A of the scripted source selected and a time-lapse controller that
// is set up and known to the host.
struct TimelapseFixture : ::testing::Test {
    void SetUp() override {
        // Zeroes the disk-space setting for the test. TearDown removes the key again.
        platform::UserDefaults::standardUserDefaults().setInteger(0, FWTDiskSpaceRemainingForCapturingKey);
        // Records each inhibitor request's reason and returns a Lock that adds one to heldLocks
        // while it lives, so heldLocks equals the number of locks held.
        platform::IdleInhibitor::setFactoryForTesting([this](const QString&, const QString& why) {
            struct Lock : platform::IdleInhibitor::Lock {
                explicit Lock(int& held) : held(held) { ++held; }
                ~Lock() override { --held; }
                int& held;
            };
            reasons << why;
            return std::make_unique<Lock>(heldLocks);
        });
        window = std::make_unique<Window>();
        window->selectScripted();
        // Built after the device is selected and given to the host before setup runs.
        lapse = std::make_unique<FWTTimelapseController>(window->controller.get());
        window->host.timelapse = lapse.get();
        lapse->setup();
    }
    // Cleanup runs first. The host's pointer is cleared before the controller is freed so the host
    // never hands out a dead one. The window is freed last, after the time-lapse controller that
    // holds its source controller.
    void TearDown() override {
        lapse->cleanup();
        window->host.timelapse = nullptr;
        lapse.reset();
        window.reset();
        // Restores the default factory, because this one captures the fixture and would point at
        // freed fields.
        platform::IdleInhibitor::setFactoryForTesting({});
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(FWTDiskSpaceRemainingForCapturingKey);
    }
    ScriptedSource& source() { return *window->scripted(); }
    // Moves the manual clock so due timers fire, then settles so each fired shot's queued end can
    // add its frame.
    void advance(double seconds) {
        window->clock->advanceSeconds(seconds);
        Window::settle(); // the source reports each shot on a later turn
    }

    // Declared first, so it is built before the window and controller and destroyed after them.
    ServiceRecorder services;
    int heldLocks = 0;
    QStringList reasons;
    std::unique_ptr<Window> window;
    std::unique_ptr<FWTTimelapseController> lapse;
};

TEST_F(TimelapseFixture, IntervalInSecondsByUnit) {
    const struct {
        double value;
        int unit;
        double seconds;
    } cases[] = {{1.5, 0, 1.5}, {2, 1, 120}, {0.5, 2, 1800}, {6, 3, 0.5}, {3, 9, 1.0}};
    for (const auto& c : cases) {
        lapse->setTimeLapseValue(c.value);
        lapse->setTimeLapseValueUnit(c.unit);
        EXPECT_DOUBLE_EQ(lapse->timeLapseIntervalInSeconds(), c.seconds) << c.value << " unit " << c.unit;
    }
    const struct {
        double seconds;
        double value;
        int unit;
    } stored[] = {{5400, 1.5, 2}, {90, 1.5, 1}, {60, 60, 0}, {0.25, 0.25, 0}};
    for (const auto& c : stored) {
        lapse->setTimeLapseIntervalInSeconds(c.seconds);
        EXPECT_DOUBLE_EQ(lapse->timeLapseValue(), c.value);
        EXPECT_EQ(lapse->timeLapseValueUnit(), c.unit);
    }
}

TEST_F(TimelapseFixture, CountdownTextAndLabels) {
    // 3725.46 s is 1 h 2 min 5.46 s, shown with the tenths cut rather than rounded. 36000.95
    // likewise shows .9.
    EXPECT_EQ(FWTTimelapseController::countDownText(3725.46), "01:02:05.4");
    EXPECT_EQ(FWTTimelapseController::countDownText(0), "00:00:00.0");
    EXPECT_EQ(FWTTimelapseController::countDownText(-0.3), "00:00:00.0"); // overdue
    EXPECT_EQ(FWTTimelapseController::countDownText(36000.95), "10:00:00.9");
    const struct {
        double seconds;
        const char* label;
    } labels[] = {{1, "01-02"}, {2.5, "03-05"}, {5.5, "06-10"}, {10.5, "11-30"}, {30.4, "11-30"}, {30.5, "30+"}};
    for (const auto& l : labels)
        EXPECT_EQ(FWTTimelapseController::intervalLabel(l.seconds), l.label) << l.seconds;
    // Rounds up: 1.004 becomes 1.01, while a value already in whole hundredths is unchanged.
    EXPECT_DOUBLE_EQ(FWTTimelapseController::roundUpToHundredths(1.004), 1.01);
    EXPECT_DOUBLE_EQ(FWTTimelapseController::roundUpToHundredths(1.0), 1.0);
    FWTStartStopStringTransformer transformer;
    EXPECT_EQ(transformer.transformedValue(1).toString(), "Stop");
    EXPECT_EQ(transformer.transformedValue(0).toString(), "Start");
    // A null input gives an invalid variant rather than a title.
    EXPECT_FALSE(transformer.transformedValue(QVariant()).isValid());
}

TEST_F(TimelapseFixture, FirstShotAtOnceThenOnePerInterval) {
    lapse->setTimeLapseIntervalInSeconds(2.0);
    // Sets the source minimum below the 2 s interval so the start is allowed.
    source().minimumInterval = 1.0;
    lapse->startTimeLapse(nullptr);
    ASSERT_TRUE(lapse->isTimeLapseRunning());
    EXPECT_TRUE(lapse->timeLapseEnabled());
    EXPECT_EQ(lapse->timeLapseButtonTitle(), "Stop");
    // The first shot is taken at the start, and settling lets its queued end add the frame.
    Window::settle();
    EXPECT_EQ(window->movie.frameCount(), 1u);
    advance(0.05);
    // At t = 0.05, 1.95 s remain, shown as 1.9 because tenths are cut.
    EXPECT_EQ(lapse->timeLapseCountDownString(), "Next: 00:00:01.9");
    // At t = 1.95 the next shot is not yet due.
    advance(1.9);
    EXPECT_EQ(window->movie.frameCount(), 1u);
    advance(0.05); // 2.0 s after the start
    EXPECT_EQ(window->movie.frameCount(), 2u);
    // At t = 6.0 the shots at 4 s and 6 s make four frames in all.
    advance(4.0);
    EXPECT_EQ(window->movie.frameCount(), 4u);
    // The selection event comes from SetUp. Then the time lapse logs its state and the bucket of
    // its 2 s interval.
    EXPECT_EQ(services.events,
              (QStringList{"SelectedSource/ScriptedSource", "TimelapseState/On", "TimelapseInterval/01-02"}));
    lapse->stopTimeLapse(nullptr);
    EXPECT_FALSE(lapse->isTimeLapseRunning());
    EXPECT_EQ(lapse->timeLapseButtonTitle(), "Start");
    advance(10);
    EXPECT_EQ(window->movie.frameCount(), 4u);
    // No timer stays on the clock after the stop.
    EXPECT_EQ(window->clock->activeTimerCount(), 0);
}

TEST_F(TimelapseFixture, CaptureKeyStartsAndStopsAnEnabledTimeLapse) {
    lapse->setTimeLapseIntervalInSeconds(5);
    source().minimumInterval = 1.0;
    lapse->setTimeLapseEnabled(true);
    // With the time lapse enabled, the capture button starts it instead of taking one frame. A
    // second press stops it and clears the countdown.
    window->controller->captureButtonPressed(nullptr);
    EXPECT_TRUE(lapse->isTimeLapseRunning());
    window->controller->captureButtonPressed(nullptr);
    EXPECT_FALSE(lapse->isTimeLapseRunning());
    EXPECT_EQ(lapse->timeLapseCountDownString(), "");
}

TEST_F(TimelapseFixture, IntervalBelowTheSourceMinimumIsRefused) {
    const struct {
        double interval;
        double minimum;
        bool starts;
        const char* shown;
    } cases[] = {
        {1.004, 1.0, true, nullptr},
        {0.5, 1.234, false, "1.24"},
        {1.0, 1.5, false, "1.5"},
        {2.0, 2.0, true, nullptr},
    };
    // The minimum is shown rounded up to hundredths, so 1.234 shows as 1.24. An interval equal to
    // the minimum, 2.0 against 2.0, still starts. Each case stops and settles so the next one
    // begins idle.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        services.errors.clear();
        lapse->setTimeLapseIntervalInSeconds(c.interval);
        source().minimumInterval = c.minimum;
        lapse->startTimeLapse(nullptr);
        EXPECT_EQ(lapse->isTimeLapseRunning(), c.starts);
        if (c.shown) {
            ASSERT_EQ(services.errors.size(), 1u);
            EXPECT_EQ(services.errors.front().code(), 1010);
            EXPECT_EQ(services.errors.front().localizedDescription(),
                      QString("Can't start time-lapse recording with an interval shorter than %1 seconds for the "
                              "selected device.")
                          .arg(c.shown));
            EXPECT_EQ(services.errors.front().localizedRecoverySuggestion(),
                      "Please increase the time interval or choose a different device.");
        }
        lapse->stopTimeLapse(nullptr);
        Window::settle();
    }
}

TEST_F(TimelapseFixture, StreamMinimumFollowsTheMeasuredCaptureTime) {
    ScriptedSource& s = source();
    // Clears the stored minimum and registers no default, so the stream source falls back to 0.1
    // s. minimumInterval stays -1 here, so every value below is the stream source's own.
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(FWTTimelapseMinimumIntervalKey);
    platform::UserDefaults::standardUserDefaults().registerDefaults({{FWTTimelapseMinimumIntervalKey, QVariant()}});
    EXPECT_DOUBLE_EQ(s.minTimeLapseInterval(), 0.1); // nothing timed, no default
    platform::UserDefaults::standardUserDefaults().setDouble(2.0, FWTTimelapseMinimumIntervalKey);
    EXPECT_DOUBLE_EQ(s.minTimeLapseInterval(), 2.0);
    // One measured capture of 0.5 s turns the minimum into 0.6 s and takes the place of the 2.0 s
    // stored value.
    s.calculateAverageCaptureTimeWithTime(0.5);
    EXPECT_DOUBLE_EQ(s.minTimeLapseInterval(), 0.6);
    // With live recording mode and a 2.0 s maximum recording time, the minimum becomes 6.0 s.
    window->controller->setMaxRecordingTime(2.0);
    window->controller->setIsLiveRecordingMode(true); // the scripted source cannot record...
    EXPECT_TRUE(window->controller->isLiveRecordingMode());
    EXPECT_DOUBLE_EQ(s.minTimeLapseInterval(), 6.0); // ...but the mode counts until it falls back
    Window::settle();
    EXPECT_FALSE(window->controller->isLiveRecordingMode());
    // Removed so the stored value does not leak into later tests.
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(FWTTimelapseMinimumIntervalKey);
}

TEST_F(TimelapseFixture, LosingTheSourceStopsTheTimeLapseAndSwitchesItOff) {
    lapse->setTimeLapseIntervalInSeconds(1.0);
    source().minimumInterval = 0.5;
    lapse->startTimeLapse(nullptr);
    ASSERT_TRUE(lapse->isTimeLapseRunning());
    // Checked first, so the later false result comes from switching to the placeholder.
    ASSERT_TRUE(lapse->canSourceDoTimelapseCapture());
    Window::settle();
    // The placeholder cannot do time lapse.
    window->controller->selectDeviceWithName("None", window->controller->sourceForName("FWTNoneCaptureSource"));
    // Selecting the placeholder both stops the run and switches the enabled setting off.
    EXPECT_FALSE(lapse->canSourceDoTimelapseCapture());
    EXPECT_FALSE(lapse->isTimeLapseRunning());
    EXPECT_FALSE(lapse->timeLapseEnabled());
}

TEST_F(TimelapseFixture, SwitchingOffWhileRunningStops) {
    lapse->setTimeLapseIntervalInSeconds(1.0);
    source().minimumInterval = 0.5;
    lapse->startTimeLapse(nullptr);
    // Switching off stops the run at once, without a stop call.
    lapse->setTimeLapseEnabled(false);
    EXPECT_FALSE(lapse->isTimeLapseRunning());
}

TEST_F(TimelapseFixture, IntervalChangeWhileRunningRestartsAfterTheDueShot) {
    lapse->setTimeLapseIntervalInSeconds(2.0);
    source().minimumInterval = 0.5;
    lapse->startTimeLapse(nullptr);
    // Frame 1 is the immediate shot. The interval is changed half a second after the start.
    Window::settle();
    advance(0.5);
    lapse->setTimeLapseIntervalInSeconds(1.0); // restart at 2.0 + 0.2 s
    advance(1.5);                              // t = 2.0: the due shot, old interval
    EXPECT_EQ(window->movie.frameCount(), 2u);
    advance(0.2); // t = 2.2: restarted, first shot at once
    EXPECT_EQ(window->movie.frameCount(), 3u);
    advance(1.0); // t = 3.2: the new interval
    EXPECT_EQ(window->movie.frameCount(), 4u);
    lapse->stopTimeLapse(nullptr);
}

TEST_F(TimelapseFixture, RunningSomewhereAndTheIdleInhibitor) {
    EXPECT_FALSE(FWTTimelapseController::isTimelapseRunningSomewhere());
    // With nothing running, the smallest running interval is infinite.
    EXPECT_TRUE(std::isinf(FWTTimelapseController::minTimelapseIntervalRunningSomewhere()));
    bool lastPosted = false;
    int posts = 0;
    // Counts each running-state post and keeps its flag. The token stays alive for the whole test.
    auto watch = platform::NotificationCenter::defaultCenter().addObserverForName(
        FWTTimelapseControllerDidChangeTimelapsRunningNotification, nullptr, [&](const platform::Notification& n) {
            ++posts;
            lastPosted = n.userInfo.value(FWTTimelapseRunningKey).toBool();
        });
    lapse->setTimeLapseIntervalInSeconds(3.0);
    source().minimumInterval = 0.5;
    lapse->startTimeLapse(nullptr);
    // The post arrives during startTimeLapse, not on a later turn.
    EXPECT_TRUE(lastPosted);
    EXPECT_TRUE(FWTTimelapseController::isTimelapseRunningSomewhere());
    EXPECT_EQ(FWTTimelapseController::getTimelapseDeviceNameFromSomewhere(), "Camera A");
    // Reports the device selected in SetUp and the 3.0 s interval that is running.
    EXPECT_DOUBLE_EQ(FWTTimelapseController::minTimelapseIntervalRunningSomewhere(), 3.0);
    // One inhibitor lock is held while running, and it is released on stop.
    EXPECT_EQ(heldLocks, 1);
    lapse->stopTimeLapse(nullptr);
    EXPECT_FALSE(lastPosted);
    EXPECT_EQ(posts, 2);
    EXPECT_EQ(heldLocks, 0);
    // After the stop the device name is a null string, not only an empty one.
    EXPECT_TRUE(FWTTimelapseController::getTimelapseDeviceNameFromSomewhere().isNull());
}

TEST_F(TimelapseFixture, DocumentStateKeys) {
    lapse->setTimeLapseIntervalInSeconds(90);
    QVariantMap state;
    // The entry is stored under a key built from the controller's name. 90 s is saved as value 1.5
    // with unit 1.
    lapse->saveToDocumentStateDict(state);
    const QVariantMap entry = state.value("Controller Status FWTTimelapseController").toMap();
    EXPECT_DOUBLE_EQ(entry.value("Timelapse Interval Value").toDouble(), 1.5);
    EXPECT_EQ(entry.value("Timelapse Interval Unit").toInt(), 1);
    // Only presence is checked for these two entries, under the exact keys the controller writes.
    EXPECT_TRUE(entry.contains("Timlapse Enabled"));
    EXPECT_TRUE(entry.contains("View Expanded"));
}

} // namespace
