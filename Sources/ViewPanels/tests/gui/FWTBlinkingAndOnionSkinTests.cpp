// The blinking and onion-skin panels against a real movie and a recording compositor: the
// phase interval table, menu actions and validation by tag, the two-way link with the capture
// track, and the document-state keys.
#include "FWTBlinkingController.h"
#include "FWTOnionSkinsController.h"
#include "FWTPanelCompositor.h"
#include "FWTPanelUsage.h"

#include "FWTMovieTestSupport.h"

#include "FWTCompositorView.h"
#include "FWTControlsValueTransformers.h"
#include "MenuItem.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>

using namespace fwtest;

namespace {

// Stands in for the window's compositor. Each setter appends to its own list, so a test can check
// both the order and the number of calls. The cue-track answer comes from a plain field that
// starts at false.
struct RecordingCompositor : FWTPanelCompositor {
    void setBlinkingRunning(bool on) override { running.push_back(on); }
    void setBlinkingInterval(double seconds) override { intervals.push_back(seconds); }
    void setMarkPreviewWhenBlinking(bool mark) override { marks.push_back(mark); }
    bool isCueVideoTrackVisible() const override { return cueVisible; }
    std::vector<bool> running;
    std::vector<double> intervals;
    std::vector<bool> marks;
    bool cueVisible = false;
};

// Hooks the panel usage recorder for the fixture's lifetime and stores each event as
// "category:label", for example "Blinking:On". The destructor unhooks it, so the recorder never
// calls into a destroyed Events.
struct Events {
    Events() {
        FWTPanelUsage::setRecorder([this](const QString& c, const QString& l) { list.push_back(c + ":" + l); });
    }
    ~Events() { FWTPanelUsage::setRecorder(nullptr); }
    QStringList list;
};

using State = platform::MenuItem::State;

// Each test gets a fresh document, a recording compositor and an event list. Members are built in
// declaration order and destroyed in reverse, so the recorder is hooked after the document exists
// and is unhooked first at teardown.
class ViewPanels : public ::testing::Test {
protected:
    // Creates a 32×24 movie in the artifacts folder and captures the given number of frames. With
    // 0 the movie exists but has no frames. A failed ASSERT here leaves only this helper, not the
    // test, which is why a caller that needs frames checks hasStopMotionMovieFrames itself.
    void open(int frames) {
        ASSERT_EQ(doc.movie.createQTMovieWithSettings(preset(32, 24, 6), artifacts() + "/panel.mov", false), 0);
        for (int i = 0; i < frames; ++i)
            ASSERT_EQ(doc.capture(i), 0);
    }
    // (enabled, state) of a menu item with that tag.
    template <typename Panel>
    static std::pair<bool, State> validate(Panel& panel, int tag) {
        // A fresh item on each call, so no state carries over from an earlier validation.
        platform::MenuItem item;
        item.setTag(tag);
        const bool enabled = panel.validateMenuItem(&item);
        return {enabled, item.state()};
    }
    // Builds an item with the tag and calls the given action on the panel, as a menu selection
    // would. The member-pointer type comes from the panel's own type, so only that panel's actions
    // fit.
    static void choose(auto& panel, void (std::remove_reference_t<decltype(panel)>::*action)(platform::MenuItem*),
                       int tag) {
        platform::MenuItem item;
        item.setTag(tag);
        (panel.*action)(&item);
    }

    Document doc;
    RecordingCompositor compositor;
    Events events;
};

} // namespace

// The phase length shrinks as the speed rises, from 0.8536 s at speed 1 to 0.1046 s at speed 10.
// Speeds of 0 and below give 0. Each value is checked to within 0.00005 s.
TEST(BlinkingInterval, PhaseLengthFollowsTheSpeed) {
    const std::vector<std::pair<float, double>> table{{1, 0.8536}, {2, 0.7101},  {3, 0.6},    {4, 0.5072},
                                                      {5, 0.4254}, {6, 0.3515},  {7, 0.2835}, {8, 0.2202},
                                                      {9, 0.1608}, {10, 0.1046}, {0, 0.0},    {-1, 0.0}};
    for (const auto& [value, seconds] : table)
        EXPECT_NEAR(FWTBlinkingController::phaseInterval(value), seconds, 0.00005) << value;
}

// Walks through the whole blinking menu on a two-frame movie: switching on with a speed item, tick
// states, a zero speed, the mark option and switching off.
TEST_F(ViewPanels, BlinkingMenuSwitchesAndSetsTheCompositor) {
    open(2);
    FWTBlinkingController panel;
    panel.setTheStopMotionMovie(&doc.movie);
    panel.setCompositor(&compositor);
    panel.bindValues();
    ASSERT_TRUE(panel.hasStopMotionMovieFrames());

    // Speed 5 while off: on, with a 0.4254 s phase.
    choose(panel, &FWTBlinkingController::blinkingMenuItemSelected, 5055);
    EXPECT_TRUE(panel.isBlinking());
    EXPECT_EQ(panel.blinkingValue(), 5.0f);
    ASSERT_FALSE(compositor.intervals.empty());
    EXPECT_NEAR(compositor.intervals.back(), 0.4254, 0.00005);
    EXPECT_EQ(compositor.running, std::vector<bool>{true});
    // Switching on records exactly one usage event.
    EXPECT_EQ(events.list, QStringList{"Blinking:On"});

    // Ticks: 5.7 truncates to 5.
    panel.setBlinkingValue(5.7f);
    // 5050 is unticked because blinking is on, and the mark item 5057 is unticked until the mark
    // is set. An unknown tag such as 4000 is still enabled.
    const std::vector<std::tuple<int, bool, State>> ticks{{5050, true, State::Off}, {5055, true, State::On},
                                                          {5058, true, State::Off}, {5057, true, State::Off},
                                                          {5052, true, State::Off}, {4000, true, State::Off}};
    for (const auto& [tag, enabled, state] : ticks)
        EXPECT_EQ(validate(panel, tag), std::make_pair(enabled, state)) << tag;

    // A value of 0 stops the compositor, the panel stays on.
    panel.setBlinkingValue(0);
    EXPECT_EQ(compositor.intervals.back(), 0.0);
    EXPECT_TRUE(panel.isBlinking());

    // Called with no item, the mark goes from false to true. It is pushed to the compositor once,
    // after which its item 5057 validates as ticked.
    panel.doMenuBlinkingMark(nullptr);
    EXPECT_TRUE(panel.markPreviewWhenBlinking());
    EXPECT_EQ(compositor.marks, std::vector<bool>{true});
    EXPECT_EQ(validate(panel, 5057), std::make_pair(true, State::On));

    // Tag 5050 switches blinking off. The compositor gets a second running call, this time false.
    // 5050 then becomes ticked, and the mark item 5057 is disabled while blinking is off.
    choose(panel, &FWTBlinkingController::blinkingMenuItemSelected, 5050);
    EXPECT_FALSE(panel.isBlinking());
    EXPECT_EQ(compositor.running, (std::vector<bool>{true, false}));
    EXPECT_EQ(validate(panel, 5050), std::make_pair(true, State::On));
    EXPECT_EQ(validate(panel, 5057).first, false);
}

// With no frames, speed item 5053 neither switches blinking on nor touches the compositor. Every
// listed blinking item is disabled except 5052.
TEST_F(ViewPanels, BlinkingWithoutFramesDoesNothing) {
    open(0);
    FWTBlinkingController panel;
    panel.setTheStopMotionMovie(&doc.movie);
    panel.setCompositor(&compositor);
    panel.bindValues();
    choose(panel, &FWTBlinkingController::blinkingMenuItemSelected, 5053);
    EXPECT_FALSE(panel.isBlinking());
    EXPECT_TRUE(compositor.running.empty());
    for (int tag : {5050, 5051, 5053, 5055, 5057, 5058, 5060})
        EXPECT_FALSE(validate(panel, tag).first) << tag;
    EXPECT_TRUE(validate(panel, 5052).first);

    // The first frame enables the menu through the binding.
    ASSERT_EQ(doc.capture(1), 0);
    // No call on the panel is made between the capture and this check, so the new frame reaches
    // the panel only through what bindValues set up.
    EXPECT_TRUE(panel.hasStopMotionMovieFrames());
    EXPECT_TRUE(validate(panel, 5051).first);
}

// The document state holds a map under "Controller Status FWTBlinkingController". Restoring it
// with blinking on starts the compositor at once with speed 8's interval of 0.2202 s, even though
// no movie is set.
TEST_F(ViewPanels, BlinkingStateKeys) {
    FWTBlinkingController panel;
    panel.setCompositor(&compositor);
    panel.restoreFromDocumentStateDict(
        {{"Controller Status FWTBlinkingController", QVariantMap{{"Blinking Enabled", true},
                                                                 {"Blinking Value", 8.0},
                                                                 {"Blinking Mark Preview when blinking", true}}}});
    EXPECT_TRUE(panel.isBlinking());
    EXPECT_EQ(panel.blinkingValue(), 8.0f);
    EXPECT_TRUE(panel.markPreviewWhenBlinking());
    EXPECT_EQ(compositor.running, std::vector<bool>{true});
    EXPECT_NEAR(compositor.intervals.back(), 0.2202, 0.00005);
    // Saving writes the keys back under the same entry and adds "View Expanded", which the
    // restored map did not contain.
    QVariantMap state;
    panel.saveToDict(state);
    const QVariantMap entry = state.value("Controller Status FWTBlinkingController").toMap();
    EXPECT_EQ(entry.value("Blinking Enabled").toBool(), true);
    EXPECT_EQ(entry.value("Blinking Value").toDouble(), 8.0);
    EXPECT_TRUE(entry.contains("View Expanded"));
}

// The same map placed in the user defaults does not start a new window blinking: it stays off at
// speed 1 and the compositor is untouched, while the mark option reads true. The defaults key is
// removed at the end, and a failing EXPECT above does not skip that removal.
TEST_F(ViewPanels, ANewWindowDoesNotBlinkFromTheUserDefaults) {
    platform::UserDefaults::standardUserDefaults().setObject(
        QVariantMap{{"Blinking Enabled", true}, {"Blinking Value", 8.0}, {"Blinking Mark Preview when blinking", true}},
        "Controller Status FWTBlinkingController");
    FWTBlinkingController panel;
    panel.setCompositor(&compositor);
    panel.initWithWindowController(nullptr, nullptr);
    EXPECT_FALSE(panel.isBlinking());
    EXPECT_EQ(panel.blinkingValue(), 1.0f);
    EXPECT_TRUE(panel.markPreviewWhenBlinking());
    EXPECT_TRUE(compositor.running.empty());
    platform::UserDefaults::standardUserDefaults().removeObjectForKey("Controller Status FWTBlinkingController");
}

// Binds the panel to a three-frame movie's capture track. It checks that values flow from the menu
// to the track and from the track to the panel, and that unbinding cuts the link.
TEST_F(ViewPanels, OnionSkinsFollowTheCaptureTrackBothWays) {
    FWTControlsValueTransformers::registerTransformers();
    open(3);
    FWTOnionSkinsController panel;
    panel.setTheStopMotionMovie(&doc.movie);
    panel.bindValues();
    FWTCaptureTrack* track = doc.movie.theCaptureTrack();
    ASSERT_EQ(panel.theCaptureTrack(), track);

    // Three skins from the menu while off: on with 3, the event carries "3".
    choose(panel, &FWTOnionSkinsController::doMenuOnionSkinning, 5034);
    EXPECT_TRUE(panel.isOnionSkinning());
    EXPECT_EQ(panel.skinCount(), 3);
    EXPECT_TRUE(track->isOnionSkinning());
    EXPECT_EQ(track->skinCount(), 3);
    EXPECT_TRUE(events.list.contains("OnionSkinning:3"));
    EXPECT_TRUE(events.list.contains("OnionSkinningState:On"));

    // The track's changes reach the panel.
    track->setSkinCount(2);
    EXPECT_EQ(panel.skinCount(), 2);
    track->setOnionSkinningGraphicsMode(39);
    EXPECT_EQ(panel.onionSkinningGraphicsMode(), 39);

    // Mode items: each tag's mode, ticked for the current one.
    const std::vector<std::pair<int, int>> modes{{5371, 260}, {5372, 39}, {5373, 37}, {5037, 32}};
    for (const auto& [tag, mode] : modes) {
        EXPECT_EQ(FWTOnionSkinsController::getGraphicsModeForMenuItem(tag), mode) << tag;
        choose(panel, &FWTOnionSkinsController::doMenuOnionSkinningGraphicsMode, tag);
        EXPECT_EQ(track->onionSkinningGraphicsMode(), mode) << tag;
        EXPECT_EQ(validate(panel, tag), std::make_pair(true, State::On)) << tag;
    }
    // The count items follow tag minus 5031 (5034 gave three skins), so with the track's count at
    // 2, 5033 is the one ticked among these. 5031 is the off item and is unticked while skinning
    // is on. 5371 is unticked because 5037 was chosen last.
    const std::vector<std::tuple<int, bool, State>> items{{5031, true, State::Off}, {5032, true, State::Off},
                                                          {5033, true, State::On},  {5003, true, State::Off},
                                                          {5371, true, State::Off}, {6000, true, State::Off}};
    for (const auto& [tag, enabled, state] : items)
        EXPECT_EQ(validate(panel, tag), std::make_pair(enabled, state)) << tag;

    // Off: the mode items are disabled and choosing one does nothing.
    choose(panel, &FWTOnionSkinsController::doMenuOnionSkinning, 5031);
    EXPECT_FALSE(track->isOnionSkinning());
    EXPECT_EQ(validate(panel, 5031), std::make_pair(true, State::On));
    EXPECT_FALSE(validate(panel, 5372).first);
    // With skinning off, choosing 5373 (mode 37) is ignored, and the track keeps mode 32 from the
    // last loop step.
    choose(panel, &FWTOnionSkinsController::doMenuOnionSkinningGraphicsMode, 5373);
    EXPECT_EQ(track->onionSkinningGraphicsMode(), 32);

    // Unbinding clears the panel's track, so the track's later count of 4 no longer reaches the
    // panel, which keeps 2.
    panel.unbindValues();
    EXPECT_EQ(panel.theCaptureTrack(), nullptr);
    track->setSkinCount(4);
    EXPECT_EQ(panel.skinCount(), 2);
}

// On a movie with no frames, count item 5033 does not switch skinning on, and the listed items
// stay disabled. Restoring the document state still writes the count, on-state and mode to the
// capture track.
TEST_F(ViewPanels, OnionSkinMenuNeedsFramesAndRestoredStateReachesTheTrack) {
    open(0);
    FWTOnionSkinsController panel;
    panel.setTheStopMotionMovie(&doc.movie);
    panel.bindValues();
    choose(panel, &FWTOnionSkinsController::doMenuOnionSkinning, 5033);
    EXPECT_FALSE(panel.isOnionSkinning());
    for (int tag : {5003, 5031, 5032, 5036})
        EXPECT_FALSE(validate(panel, tag).first) << tag;

    panel.restoreFromDocumentStateDict(
        {{"Controller Status FWTOnionSkinsController",
          QVariantMap{{"Onionskinning Count", 4}, {"Onionskinning Enabled", true}, {"Onionskinning Mode", 37}}}});
    FWTCaptureTrack* track = doc.movie.theCaptureTrack();
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->skinCount(), 4);

    // A count above five stays in the panel; the track keeps five.
    panel.setSkinCount(7);
    EXPECT_EQ(track->skinCount(), 5);
    EXPECT_EQ(panel.skinCount(), 7);
    // The track's own changes still reach the panel.
    track->setSkinCount(2);
    EXPECT_EQ(panel.skinCount(), 2);
    EXPECT_TRUE(track->isOnionSkinning());
    EXPECT_EQ(track->onionSkinningGraphicsMode(), 37);
}

// Drives the real compositor view through FWTPanelCompositor::forView. Speed 5 gives 0.4254 s,
// which the view's timer holds as 425 whole milliseconds. A zero speed stops the running view, and
// both factory functions return null for a null view or window.
TEST(BlinkingOnTheCompositorView, ThePanelDrivesTheRealView) {
    FWTCompositorView view;
    auto compositor = FWTPanelCompositor::forView(&view);
    ASSERT_NE(compositor, nullptr);
    FWTBlinkingController panel;
    panel.setCompositor(compositor.get());
    panel.setBlinkingValue(5);
    EXPECT_NEAR(view.blinkingInterval(), 0.4254, 0.00005);
    panel.setIsBlinking(true);
    EXPECT_TRUE(view.isBlinkingRunning());
    ASSERT_NE(view.blinkingTimer(), nullptr);
    EXPECT_EQ(view.blinkingTimer()->interval(), 425);
    panel.setBlinkingValue(0);
    EXPECT_FALSE(view.isBlinkingRunning());
    EXPECT_FALSE(compositor->isCueVideoTrackVisible());
    EXPECT_EQ(FWTPanelCompositor::forView(nullptr), nullptr);
    EXPECT_EQ(FWTPanelCompositor::forWindow(nullptr), nullptr);
}
