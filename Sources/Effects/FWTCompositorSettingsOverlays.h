#pragma once
// The compositor's two settings overlays of one document window: it owns the tilt-shift
// handles and the remote camera's markers, hands them to the compositor view, and decides
// when each is drawn. While one is drawn the live picture is shown in full (blend 1, the
// earlier blend back afterwards if nobody changed it meanwhile) and the zoom is locked to
// fit. The user's drags of the handles go to the tilt-shift panel; the panel's loaded
// settings and presets move the handles. The remote camera's overlay follows the
// remote-camera source's notifications (show, hide, points reported, settings changed), and
// the user's drags of the markers go to that source, which passes them to the camera.
#include "FWTOCPCaptureSource.h"
#include "FWTOCPOverlayTextureGenerator.h"
#include "FWTTiltShiftOverlayTextureGenerator.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>

#include <functional>

class FWTCompositorView;
class FWTSidebarRecordingTiltShiftController;

class FWTCompositorSettingsOverlays : public QObject {
    Q_OBJECT
public:
    struct Host {
        std::function<QSizeF()> movieSize;      // display size; empty without a movie
        std::function<float()> viewScaleFactor; // backing pixels per point
        std::function<void(bool)> lockAutoZoom;
        // The remote-camera source that is selected, to accept its notifications only.
        std::function<QObject*()> selectedSource;
    };

    FWTCompositorSettingsOverlays(FWTCompositorView* view, FWTSidebarRecordingTiltShiftController* panel, Host host,
                                  QObject* parent = nullptr);
    ~FWTCompositorSettingsOverlays() override;

    FWTTiltShiftOverlayTextureGenerator& tiltShiftGenerator() { return m_tiltShift; }
    FWTOCPOverlayTextureGenerator& remoteCamGenerator() { return m_remoteCam; }
    bool drawsTiltShiftSettingsOverlay() const { return m_drawTiltShift; }
    bool drawsRemoteCamSettingsOverlay() const { return m_drawRemoteCam; }
    float preSettingsPreviewBlend() const { return m_preSettingsPreviewBlend; }

    void updateOverlaysAndZoom();
    // Moves the handles to the panel's values (only for this window's panel and a movie).
    void updateTextureWithForTiltShiftController(QObject* panel);
    void setRemoteCamSettingsEnabled(bool enabled);

    // Gives the markers the movie size and view scale, splitting coinciding ones.
    void updateOCPOverlay();

private:
    void viewDidResize();
    void sendPointOfInterestToCamera(bool focus);
    void updateFocusSupport();
    void remotePointsDidUpdate(const QVariantMap& userInfo);

    QPointer<FWTCompositorView> m_view;
    QPointer<FWTSidebarRecordingTiltShiftController> m_panel;
    Host m_host;
    FWTTiltShiftOverlayTextureGenerator m_tiltShift;
    FWTOCPOverlayTextureGenerator m_remoteCam;
    bool m_drawTiltShift = false;
    bool m_drawRemoteCam = false;
    bool m_remoteCamSettingsEnabled = false;
    float m_preSettingsPreviewBlend = 1.0f;
};
