// When the compositor draws its settings overlays, with a compositor view of its own: the
// blend forced to 1 and given back only if untouched, the zoom locked while one shows, the
// handles following the panel of this window only, the user's drags reaching the panel, and
// the remote camera's reports accepted from the selected source only.
#include "FWTCompositorSettingsOverlays.h"
#include "FWTSidebarRecordingTiltShiftController.h"

#include "FWTCompositorView.h"
#include "NotificationCenter.h"

#include <gtest/gtest.h>

namespace {

// The host's lambdas capture this, so movieSize is read afresh on each call and a test can change
// it later. lockAutoZoom records into zoomLocked, and selectedSource hands out the member object's
// address.
class SettingsOverlaysTest : public ::testing::Test {
protected:
    void SetUp() override {
        FWTCompositorSettingsOverlays::Host host;
        host.movieSize = [this] { return movieSize; };
        host.viewScaleFactor = [] { return 1.0f; };
        host.lockAutoZoom = [this](bool locked) { zoomLocked = locked; };
        host.selectedSource = [this] { return &selectedSource; };
        // Overlays is declared last, so it is destroyed before the view and panel it points to.
        overlays = std::make_unique<FWTCompositorSettingsOverlays>(&view, &panel, std::move(host));
        // The effect is enabled after the overlays exist, so in these tests setup mode alone
        // decides whether the handles show.
        panel.setTiltShiftEnabled(true);
    }
    QSizeF movieSize{1000, 600};
    FWTCompositorView view;
    FWTSidebarRecordingTiltShiftController panel{true};
    QObject selectedSource;
    bool zoomLocked = false;
    std::unique_ptr<FWTCompositorSettingsOverlays> overlays;
};

TEST_F(SettingsOverlaysTest, SetUpModeShowsTheWholeLivePictureAndGivesTheBlendBack) {
    // The blend of 0.4 is saved when the overlay appears, forced to 1 while it shows, and given
    // back when it goes.
    view.setPreviewBlend(0.4f);
    panel.setSetupModeEnabled(true);
    EXPECT_TRUE(overlays->drawsTiltShiftSettingsOverlay());
    EXPECT_TRUE(view.state().drawTiltShiftSettingsOverlay);
    EXPECT_EQ(view.previewBlend(), 1.0f);
    EXPECT_TRUE(zoomLocked);
    panel.setSetupModeEnabled(false);
    EXPECT_FLOAT_EQ(view.previewBlend(), 0.4f);
    EXPECT_FALSE(zoomLocked);
    EXPECT_FALSE(view.state().drawTiltShiftSettingsOverlay);
    // A blend the user changed meanwhile stays.
    panel.setSetupModeEnabled(true);
    // The user changes the blend to 0.7 while the overlay shows, so the saved 0.4 is not restored.
    view.setPreviewBlend(0.7f);
    panel.setSetupModeEnabled(false);
    EXPECT_FLOAT_EQ(view.previewBlend(), 0.7f);
    // The effect switched off hides the handles too.
    panel.setSetupModeEnabled(true);
    // Turning the effect off hides the handles even though setup mode is still on.
    panel.setTiltShiftEnabled(false);
    EXPECT_FALSE(overlays->drawsTiltShiftSettingsOverlay());
}

TEST_F(SettingsOverlaysTest, WithBothOverlaysTheBlendIsSavedOnce) {
    view.setPreviewBlend(0.3f);
    panel.setSetupModeEnabled(true);
    // The second overlay opens while the blend is already forced to 1, yet the saved blend stays
    // at 0.3.
    overlays->setRemoteCamSettingsEnabled(true);
    EXPECT_FLOAT_EQ(overlays->preSettingsPreviewBlend(), 0.3f);
    EXPECT_TRUE(view.state().drawRemoteCamSettingsOverlay);
    overlays->setRemoteCamSettingsEnabled(false);
    panel.setSetupModeEnabled(false);
    EXPECT_FLOAT_EQ(view.previewBlend(), 0.3f);
}

TEST_F(SettingsOverlaysTest, HandlesFollowThisWindowsPanelAndDragsReachIt) {
    panel.setVectorOne(QPointF(0.25, 0.5));
    panel.setVectorTwo(QPointF(0.75, 0.5));
    panel.setSetupModeEnabled(true);
    FWTTiltShiftOverlayTextureGenerator& handles = overlays->tiltShiftGenerator();
    // Handle points are in movie pixels: (0.25, 0.5) times (1000, 600) gives (250, 300).
    EXPECT_EQ(handles.pointOne(), QPointF(250, 300));
    EXPECT_EQ(handles.pointTwo(), QPointF(750, 300));
    // Another window's panel announcing a preset changes nothing here.
    FWTSidebarRecordingTiltShiftController other(true);
    other.setVectorOne(QPointF(0.1, 0.1));
    other.setVectorTwo(QPointF(0.9, 0.9));
    // The notification's sender is the other panel, and the overlays ignore it.
    platform::NotificationCenter::defaultCenter().postNotificationName(
        FWTSidebarRecordingTiltShiftControllerPresetDidChange, &other);
    EXPECT_EQ(handles.pointOne(), QPointF(250, 300));
    // This panel's preset moves them.
    panel.resetBlurAction();
    EXPECT_EQ(handles.vectorOne(), panel.vectorOne());
    // A drag of the handles reaches the panel.
    handles.setPointOne(QPointF(100, 150));
    EXPECT_EQ(panel.vectorOne(), QPointF(0.1, 0.75));
    handles.calculateBlurHandleHeightForMousePosition(QPointF(500, 600));
    // The blur distance worked out from the mouse position is handed on to the panel unchanged.
    EXPECT_EQ(panel.blurDistance(), handles.blurDistance());
}

TEST_F(SettingsOverlaysTest, RemoteReportsComeFromTheSelectedSourceOnly) {
    auto& center = platform::NotificationCenter::defaultCenter();
    QObject otherSource;
    // A report from a source that is not selected leaves the marker at its initial (0.5, 0.5).
    center.postNotificationName(FWTOCPCaptureSourcePointsOfInterestDidUpdateRemotelyNotification, &otherSource,
                                {{QStringLiteral("exposurePointValue"), QPointF(0.1, 0.1)}});
    EXPECT_EQ(overlays->remoteCamGenerator().exposurePointOfInterest(), QPointF(0.5, 0.5));
    center.postNotificationName(FWTOCPCaptureSourcePointsOfInterestDidUpdateRemotelyNotification, &selectedSource,
                                {{QStringLiteral("exposurePointValue"), QPointF(0.1, 0.2)}});
    EXPECT_EQ(overlays->remoteCamGenerator().exposurePointOfInterest(), QPointF(0.1, 0.2));
    // Exposure markers are not flipped: (0.1 * 1000, 0.2 * 600) gives (100, 120).
    EXPECT_EQ(overlays->remoteCamGenerator().exposurePoint(), QPointF(100, 120));
    // Show and hide notifications from the selected source toggle the overlay and lock the zoom.
    center.postNotificationName(FWTOCPCaptureSourceShouldShowSettingsOverlay, &selectedSource);
    EXPECT_TRUE(overlays->drawsRemoteCamSettingsOverlay());
    EXPECT_TRUE(zoomLocked);
    center.postNotificationName(FWTOCPCaptureSourceShouldHideSettingsOverlay, &selectedSource);
    EXPECT_FALSE(overlays->drawsRemoteCamSettingsOverlay());
}

TEST_F(SettingsOverlaysTest, AResizedViewPlacesTheHandlesAndMarkersAgain) {
    // The widget can be shown and resized without appearing on screen.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(400, 300);
    view.show();
    panel.setVectorOne(QPointF(0.25, 0.5));
    panel.setVectorTwo(QPointF(0.75, 0.5));
    panel.setSetupModeEnabled(true);
    platform::NotificationCenter::defaultCenter().postNotificationName(
        FWTOCPCaptureSourcePointsOfInterestDidUpdateRemotelyNotification, &selectedSource,
        {{QStringLiteral("exposurePointValue"), QPointF(0.1, 0.2)}});
    FWTTiltShiftOverlayTextureGenerator& handles = overlays->tiltShiftGenerator();
    FWTOCPOverlayTextureGenerator& markers = overlays->remoteCamGenerator();
    ASSERT_EQ(handles.pointOne(), QPointF(250, 300));
    ASSERT_EQ(markers.exposurePoint(), QPointF(100, 120));

    // The movie changed size; the next resize of the view places both overlays for it.
    movieSize = QSizeF(2000, 1000);
    view.resize(640, 480);
    EXPECT_EQ(handles.movieSize(), movieSize);
    EXPECT_EQ(handles.pointOne(), QPointF(500, 500));
    EXPECT_EQ(handles.pointTwo(), QPointF(1500, 500));
    EXPECT_EQ(markers.movieSize(), movieSize);
    EXPECT_EQ(markers.exposurePoint(), QPointF(200, 200));
    EXPECT_EQ(markers.exposurePointOfInterest(), QPointF(0.1, 0.2));
}

} // namespace
