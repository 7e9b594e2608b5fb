// The controller's menu items with a GUI application: the "Source" menu's items carry their
// device names in their data, and menu validation by tag.
#include "FWTCaptureTestSupport.h"

#include "Menu.h"
#include "MenuItem.h"

namespace {

using namespace capturetest;

// Each test gets a window whose scripted source lists "R&D Cam", which is not ready, and "Camera
// B", with neither selected.
struct MenuFixture : ::testing::Test {
    void SetUp() override {
        platform::UserDefaults::standardUserDefaults().setInteger(0, FWTDiskSpaceRemainingForCapturingKey);
        window = std::make_unique<Window>(64, 48, 12, "menu.mov", [](ScriptedSource& s) {
            s.devices = {QStringLiteral("R&D Cam"), QStringLiteral("Camera B")};
            s.notReady = {QStringLiteral("R&D Cam")};
        });
    }
    void TearDown() override {
        window.reset();
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(FWTDiskSpaceRemainingForCapturingKey);
    }
    // Makes a throwaway item with the given tag. owner is its parent, so every such item is freed
    // with the fixture.
    platform::MenuItem* item(int tag) {
        auto* made = new platform::MenuItem(QStringLiteral("item"), QStringLiteral("x:"), &owner);
        made->setTag(tag);
        return made;
    }
    ServiceRecorder services;
    QObject owner;
    std::unique_ptr<Window> window;
};

TEST_F(MenuFixture, ItemsCarryTheDeviceNameNotTheTitle) {
    platform::Menu* menu = window->controller->deviceMenu();
    ASSERT_NE(menu, nullptr);
    const QList<platform::MenuItem*> items = menu->items();
    // One placeholder item, followed by the scripted source's two devices.
    ASSERT_EQ(items.size(), 3);
    // A device that is not ready gets a loading suffix in its title and is disabled. Its data
    // keeps the bare name that is used for selection.
    EXPECT_EQ(items[1]->title(), "R&D Cam (loading…)");
    EXPECT_FALSE(items[1]->isEnabled());
    EXPECT_EQ(items[1]->data().toString(), "R&D Cam");
    EXPECT_FALSE(items[0]->icon().isNull()); // the placeholder's image
    items[1]->performAction();               // as a click would (the item is disabled only for the user)
    EXPECT_EQ(window->scripted()->selected, "R&D Cam");
    // The menu follows the selection.
    const QList<platform::MenuItem*> rebuilt = menu->items();
    EXPECT_EQ(rebuilt[1]->state(), platform::MenuItem::State::On);
}

TEST_F(MenuFixture, ValidationByTag) {
    auto& c = *window->controller;
    window->selectScripted("Camera B");
    ScriptedSource* s = window->scripted();

    // The capture item's title follows the live preview: Capture Frame while it is on, Insert
    // Frame while it is off. The item is disabled while the host's preview movie runs.
    platform::MenuItem* capture = item(FWTCaptureFrameMenuTag);
    EXPECT_TRUE(c.validateMenuItem(capture));
    EXPECT_EQ(capture->title(), "Capture Frame");
    s->setLivePreviewState(FWTLivePreviewStateOff);
    EXPECT_TRUE(c.validateMenuItem(capture));
    EXPECT_EQ(capture->title(), "Insert Frame");
    window->host.previewRunning = true;
    EXPECT_FALSE(c.validateMenuItem(capture));
    window->host.previewRunning = false;

    // The preview item is enabled only while the live preview is off.
    platform::MenuItem* still = item(FWTCapturePreviewMenuTag);
    EXPECT_TRUE(c.validateMenuItem(still));
    s->setLivePreviewState(FWTLivePreviewStateOn);
    EXPECT_FALSE(c.validateMenuItem(still));

    platform::MenuItem* source = item(FWTSourceMenuTag);
    EXPECT_TRUE(c.validateMenuItem(source));
    // Validating the source item also attaches the device menu as its submenu.
    EXPECT_EQ(source->submenu(), c.deviceMenu());

    const struct {
        int tag;
        bool enabled;
        bool on;
    } orientation[] = {{4051, true, false}, {4053, true, true}, {4054, true, false}};
    // With orientation 2, all three orientation tags validate and only 4053 is checked. Choosing
    // 4054 afterwards sets orientation 3.
    s->setDeviceOrientation(2);
    for (const auto& o : orientation) {
        platform::MenuItem* it = item(o.tag);
        EXPECT_EQ(c.validateMenuItem(it), o.enabled) << o.tag;
        EXPECT_EQ(it->state() == platform::MenuItem::State::On, o.on) << o.tag;
    }
    platform::MenuItem* orient = item(4054);
    c.changeDeviceOrientation(orient);
    EXPECT_EQ(s->deviceOrientation(), 3);
    EXPECT_FALSE(c.validateMenuItem(item(4041))); // no noise reduction in this system
    EXPECT_TRUE(c.validateMenuItem(item(FWTSingleFrameModeMenuTag)));
    EXPECT_FALSE(c.validateMenuItem(item(FWTLiveRecordingModeMenuTag))); // cannot record
    EXPECT_FALSE(c.validateMenuItem(item(FWTDeviceSettingsMenuTag)));    // no settings window installed
    // A tag the controller does not handle validates as enabled.
    EXPECT_TRUE(c.validateMenuItem(item(1234)));

    // The placeholder: titled "Capture Frame" (it reports a running preview) but off.
    c.selectDeviceWithName("None", c.sourceForName("FWTNoneCaptureSource"));
    EXPECT_FALSE(c.validateMenuItem(capture));
    EXPECT_EQ(capture->title(), "Capture Frame");
    EXPECT_FALSE(c.validateMenuItem(still));
}

TEST_F(MenuFixture, TimeLapseItem) {
    window->selectScripted("Camera B");
    // Created on the stack after the window exists, and cleaned up explicitly at the end before it
    // goes out of scope.
    FWTTimelapseController lapse(window->controller.get());
    lapse.setup();
    platform::MenuItem* it = item(FWTStartStopTimeLapseMenuTag);
    EXPECT_TRUE(lapse.validateMenuItem(it));
    EXPECT_EQ(it->title(), "Start Time Lapse");
    window->scripted()->minimumInterval = 0.1;
    lapse.setTimeLapseIntervalInSeconds(1);
    lapse.startTimeLapse(nullptr);
    EXPECT_TRUE(lapse.validateMenuItem(it));
    EXPECT_EQ(it->title(), "Stop Time Lapse");
    // While playback runs, the item is disabled even though the time lapse is running.
    lapse.setIsPlaybackRunning(true);
    EXPECT_FALSE(lapse.validateMenuItem(it));
    lapse.cleanup();
}

} // namespace
