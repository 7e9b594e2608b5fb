// The remote camera's focus and exposure markers with a real remote-camera source and a fake
// camera over loopback: the camera's focus support and points reach the markers, and the
// user's drag of a marker reaches the camera with the matching editing flags.
#include "FWTCompositorSettingsOverlays.h"

#include "FWTOCPCaptureSourceTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace ocpsourcetest;

// Reads the nested "X"/"Y" map under key. Missing keys convert to 0.
QPointF pointIn(const QVariantMap& status, const QString& key) {
    const QVariantMap poi = status.value(key).toMap();
    return QPointF(poi.value("X").toDouble(), poi.value("Y").toDouble());
}

TEST(RemoteCameraMarkers, ADraggedMarkerReachesTheCameraWithItsEditingFlags) {
    RemoteWindow window;
    RemoteCamera camera(streaming());
    camera.announce(*window.manager);
    FWTOCPCaptureSource* source = window.source();
    // Selects the fake camera by its menu name. The wait ensures the source can capture and
    // interface status has passed both ways before any points are sent.
    window.controller->selectDeviceWithName(camera.menuName(), source);
    ASSERT_TRUE(waitUntil([&] {
        return source->canCapture() && source->selectedDevice()->hasReceivedInterfaceStatus()
               && source->selectedDevice()->hasSentInterfaceStatus();
    }));

    const QRectF movieRect(0, 0, 1000, 600);
    FWTCompositorSettingsOverlays::Host host;
    host.movieSize = [&] { return movieRect.size(); };
    host.viewScaleFactor = [] { return 1.0f; };
    host.selectedSource = [&] { return source; };
    // Null view and panel: only the remote-camera markers are exercised here.
    FWTCompositorSettingsOverlays overlays(nullptr, nullptr, std::move(host));
    FWTOCPOverlayTextureGenerator& markers = overlays.remoteCamGenerator();

    // The camera reports its points; the markers follow and its focus support is taken.
    camera.fake.sendInterfaceStatus({{kOCPInterfaceStatusFocusPIODictionary, QVariantMap{{"X", 0.25}, {"Y", 0.75}}},
                                     {kOCPInterfaceStatusExposurePIODictionary, QVariantMap{{"X", 0.6}, {"Y", 0.5}}}});
    ASSERT_TRUE(waitUntil([&] {
        return markers.focusPointOfInterest() == QPointF(0.25, 0.75)
               && markers.exposurePointOfInterest() == QPointF(0.6, 0.5);
    }));
    EXPECT_TRUE(markers.isFocusSupported());
    // The show-overlay notification comes from the selected source, so it is accepted.
    platform::NotificationCenter::defaultCenter().postNotificationName(FWTOCPCaptureSourceShouldShowSettingsOverlay,
                                                                       source);
    ASSERT_TRUE(overlays.drawsRemoteCamSettingsOverlay());

    struct Case {
        const char* what;
        bool focus;
        QPointF to;  // movie pixels
        QPointF poi; // what the camera must receive
    };
    // Targets in movie pixels map to camera points without flipping: (100/1000, 450/600) = (0.1,
    // 0.75) and (800/1000, 150/600) = (0.8, 0.25).
    const Case cases[] = {
        {"focus marker", true, {100, 450}, {0.1, 0.75}},
        {"exposure marker", false, {800, 150}, {0.8, 0.25}},
    };
    for (const Case& c : cases) {
        const QPointF from = c.focus ? markers.focusPoint() : markers.exposurePoint();
        // The press starts at the marker's current point and must hit it. The view and movie rects
        // are the same, so view and movie coordinates coincide.
        ASSERT_TRUE(markers.mouseDownWithEvent(nullptr, from, movieRect, movieRect)) << c.what;
        ASSERT_EQ(c.focus ? markers.isDraggingFocusPoint() : markers.isDraggingExposurePoint(), true) << c.what;
        markers.mouseDraggedWithEvent(nullptr, c.to, movieRect, movieRect);
        markers.mouseUpWithEvent(nullptr);
        const QString key = c.focus ? kOCPInterfaceStatusFocusPIODictionary : kOCPInterfaceStatusExposurePIODictionary;
        // Waits for a status holding the dragged point. Focus editing must be set only for the
        // focus case, exposure editing only for the exposure case, and white balance never.
        EXPECT_TRUE(waitUntil([&] {
            const QVariantMap status = camera.fake.statistics().lastInterfaceStatus;
            return pointIn(status, key) == c.poi && status.value(kOCPInterfaceStatusIsEditingFocus).toBool() == c.focus
                   && status.value(kOCPInterfaceStatusIsEditingExposure).toBool() == !c.focus
                   && !status.value(kOCPInterfaceStatusIsEditingWhiteBalance).toBool();
        })) << c.what
            << ": " << QVariant(camera.fake.statistics().lastInterfaceStatus).toString().toStdString();
        // The source itself also records the point it sent.
        EXPECT_EQ(c.focus ? source->focusPoint() : source->exposurePoint(), c.poi) << c.what;
    }
}

} // namespace
