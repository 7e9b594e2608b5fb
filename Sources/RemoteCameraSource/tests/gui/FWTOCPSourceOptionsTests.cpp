// The remote camera's options panel against the fake remote camera: its exposure and white
// balance segments follow the camera, its choices reach the camera, and its configure
// button follows the camera's settings mode. Screenshots of the panel and of the waiting
// card go to the artifacts folder.
#include "../FWTOCPCaptureSourceTestSupport.h"

#include "FWTCapturePreviewTexture.h"
#include "FWTOCPSourceOptionsViewController.h"

#include "CpuEvaluator.h"

#include <QAbstractButton>
#include <QPainter>
#include <QWidget>

using namespace ocpsourcetest;

namespace {

// Creates the remotecamera artifacts folder so the screenshots can be saved.
QString artifactsDir() {
    const QString dir = platform::testing::artifactsDir(QStringLiteral("remotecamera"));
    QDir().mkpath(dir);
    return dir;
}

// A window with one announced camera selected and authorised, with its options panel found and its
// view shown at 460 by 44.
struct Selected {
    Selected() {
        camera.announce(*window.manager);
        window.controller->selectDeviceWithName(camera.menuName(), window.source());
        // Also waits for a received interface status, which carries the modes the segments start
        // from. The result is kept for each test to assert.
        authorised = waitUntil([&] {
            return window.source()->canCapture() && window.source()->selectedDevice()->hasReceivedInterfaceStatus();
        });
        // Null when the source's options controller is of another class.
        panel = dynamic_cast<FWTOCPSourceOptionsViewController*>(window.source()->sourceOptionsViewController());
        // The panel owns its view.
        view = window.source()->sourceOptionsView();
        view->resize(460, 44);
        view->show();
    }
    // Members are built in this order, so the window's manager exists before the constructor
    // announces the camera to it.
    RemoteWindow window;
    RemoteCamera camera{streaming()};
    bool authorised = false;
    FWTOCPSourceOptionsViewController* panel = nullptr;
    QWidget* view = nullptr;
};

} // namespace

TEST(FWTOCPSourceOptions, TheSegmentsFollowTheCamera) {
    Selected s;
    ASSERT_TRUE(s.authorised);
    ASSERT_TRUE(s.panel);
    EXPECT_EQ(s.panel->ocpSource(), s.window.source());
    // The camera reported exposure 2 and white balance 0 when it authorised.
    ASSERT_TRUE(waitUntil([&] { return s.panel->exposureSegment() == 1 && s.panel->whiteBalanceSegment() == 0; }));

    s.camera.fake.sendInterfaceStatus({{kOCPInterfaceStatusExposureMode, 0}, {kOCPInterfaceStatusWhiteBalanceMode, 2}});
    // The reverse: exposure 0 is segment 0 and white balance 2 is segment 1.
    ASSERT_TRUE(waitUntil([&] { return s.panel->exposureSegment() == 0 && s.panel->whiteBalanceSegment() == 1; }));
    // Gives the view time to repaint before the screenshot.
    waitUntil([] { return false; }, 100);
    EXPECT_TRUE(s.view->grab().save(artifactsDir() + "/options-panel.png"));

    // A mode the panel does not offer leaves its segment as it was.
    s.camera.fake.sendInterfaceStatus({{kOCPInterfaceStatusExposureMode, 1}, {kOCPInterfaceStatusWhiteBalanceMode, 2}});
    // Waits for the device to hold mode 1, then a little longer so any queued update has run,
    // before checking that the segment is unchanged.
    ASSERT_TRUE(waitUntil([&] { return s.window.source()->selectedDevice()->exposureMode() == 1; }));
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(s.panel->exposureSegment(), 0);
}

TEST(FWTOCPSourceOptions, ChoicesInThePanelReachTheCamera) {
    Selected s;
    ASSERT_TRUE(s.authorised);
    // A click reaches the device at once: segment 0 sets exposure mode 0 and makes exposure the
    // one edited setting.
    s.panel->exposureSegmentedControl()->button(0)->click();
    const auto device = s.window.source()->selectedDevice();
    EXPECT_EQ(device->exposureMode(), 0);
    EXPECT_TRUE(device->isEditingExposure());
    EXPECT_FALSE(device->isEditingWhiteBalance());
    ASSERT_TRUE(waitUntil([&] {
        const QVariantMap status = s.camera.fake.statistics().lastInterfaceStatus;
        return status.value(kOCPInterfaceStatusExposureMode).toInt() == 0
               && status.value(kOCPInterfaceStatusIsEditingExposure).toBool();
    })) << "sent with the next interface status";

    // Segment 1 maps to mode 2, and the edited setting moves to white balance.
    s.panel->whiteBalanceSegmentedControl()->button(1)->click();
    EXPECT_EQ(device->whiteBalanceMode(), 2);
    EXPECT_TRUE(device->isEditingWhiteBalance());
    EXPECT_FALSE(device->isEditingExposure());

    // The configure button opens and closes the settings mode on the camera.
    s.panel->configureButton()->click();
    EXPECT_TRUE(s.window.source()->isSettingsPanelVisible());
    EXPECT_TRUE(device->isSettingsModeEnabled());
    s.panel->configureButton()->click();
    EXPECT_FALSE(s.window.source()->isSettingsPanelVisible());
    EXPECT_FALSE(device->isSettingsModeEnabled());
}

// Turning settings mode on at the camera checks the button and opens the settings panel; turning
// it off reverses both.
TEST(FWTOCPSourceOptions, TheConfigureButtonFollowsTheCameraSettingsMode) {
    Selected s;
    ASSERT_TRUE(s.authorised);
    EXPECT_FALSE(s.panel->configureButton()->isChecked());
    s.camera.fake.sendInterfaceStatus({{kOCPInterfaceStatusSettingsModeEnabled, true}});
    ASSERT_TRUE(waitUntil([&] { return s.panel->configureButton()->isChecked(); }));
    EXPECT_TRUE(s.window.source()->isSettingsPanelVisible());
    s.camera.fake.sendInterfaceStatus({{kOCPInterfaceStatusSettingsModeEnabled, false}});
    ASSERT_TRUE(waitUntil([&] { return !s.panel->configureButton()->isChecked(); }));
    EXPECT_FALSE(s.window.source()->isSettingsPanelVisible());
}

// With nothing selected the actions return early. No button was ever checked, so both segments
// read -1.
TEST(FWTOCPSourceOptions, WithoutACameraTheActionsDoNothing) {
    RemoteWindow window;
    auto* panel = dynamic_cast<FWTOCPSourceOptionsViewController*>(window.source()->sourceOptionsViewController());
    ASSERT_TRUE(panel);
    QWidget* view = window.source()->sourceOptionsView();
    ASSERT_TRUE(view);
    panel->exposureAction(1);
    panel->whiteBalanceAction(0);
    EXPECT_EQ(panel->exposureSegment(), -1);
    EXPECT_EQ(panel->whiteBalanceSegment(), -1);
    EXPECT_FALSE(window.source()->canCapture());
}

// With previewType 0 the fake sends no preview, so the waiting card stays as the preview frame,
// sized to the 640 by 480 movie.
TEST(FWTOCPSourceOptions, TheWaitingCardIsDrawnIntoThePreview) {
    RemoteWindow window(640, 480);
    FakeCameraOptions slow = streaming();
    slow.previewType = 0; // no pictures replace the card
    RemoteCamera camera(slow);
    camera.announce(*window.manager);
    window.controller->selectDeviceWithName(camera.menuName(), window.source());
    FWTCapturePreviewTexture* texture = window.source()->previewTexture();
    ASSERT_TRUE(texture);
    const imaging::Image card = texture->videoFrame();
    ASSERT_FALSE(card.isNull());
    EXPECT_EQ(card.extent().width(), 640);
    // The card over the black of an empty preview.
    QImage rendered(640, 480, QImage::Format_ARGB32_Premultiplied);
    rendered.fill(Qt::black);
    {
        QPainter painter(&rendered);
        // The card is rendered on the CPU into BGRA pixels and drawn over the black fill.
        painter.drawImage(0, 0, imaging::CpuEvaluator().render(card, imaging::PixelLayout::BGRA).toQImage());
    }
    EXPECT_TRUE(rendered.save(artifactsDir() + "/waiting-card.png"));
    // White text on black: some light pixels.
    int light = 0;
    // Counts pixels with a grey level above 128; any at all shows that text was drawn.
    for (int y = 0; y < rendered.height(); ++y)
        for (int x = 0; x < rendered.width(); ++x)
            light += qGray(rendered.pixel(x, y)) > 128;
    EXPECT_GT(light, 0);
}
