/*
 * Keeps the compositor's two settings overlays in step with the tilt-shift panel, the selected
 * remote-camera source and the view. Changes arrive three ways: keyChanged from the two
 * generators, keyChanged from the panel, and notification-centre posts. Each overlay show or hide
 * goes through updateOverlaysAndZoom. It compares the wanted state with the drawn flags to save or
 * restore the preview blend, and only then records the new drawn state. The Host callbacks may be
 * empty, and each use checks them first.
 */
#include "FWTCompositorSettingsOverlays.h"

#include "FWTSidebarRecordingTiltShiftController.h"

#include "FWTCompositorView.h"
#include "NotificationCenter.h"

FWTCompositorSettingsOverlays::FWTCompositorSettingsOverlays(FWTCompositorView* view,
                                                             FWTSidebarRecordingTiltShiftController* panel, Host host,
                                                             QObject* parent)
    : QObject(parent), m_view(view), m_panel(panel), m_host(std::move(host)) {
    // The view gets pointers to the two member generators. The destructor takes them back, because
    // the generators die with this object.
    if (m_view)
        m_view->setSettingsOverlayGenerators(&m_tiltShift, &m_remoteCam);
    // The user's drags of the handles go to the panel.
    connect(&m_tiltShift, &platform::Object::keyChanged, this, [this](const QString& key) {
        // Only the three handle keys are copied to the panel. m_panel is a QPointer, so it is null
        // once the panel is gone.
        if (m_panel
            && (key == QLatin1String("blurDistance") || key == QLatin1String("vectorOne")
                || key == QLatin1String("vectorTwo")))
            m_panel->setValue(key, m_tiltShift.value(key));
    });
    // The markers' points go to the selected remote camera: the dragged one is edited there.
    connect(&m_remoteCam, &platform::Object::keyChanged, this, [this](const QString& key) {
        if (key == QLatin1String("focusPointOfInterest"))
            sendPointOfInterestToCamera(true);
        else if (key == QLatin1String("exposurePointOfInterest"))
            sendPointOfInterestToCamera(false);
    });
    if (m_view)
        connect(m_view, &FWTCompositorView::resized, this, &FWTCompositorSettingsOverlays::viewDidResize);
    if (m_panel) {
        connect(m_panel, &platform::Object::keyChanged, this, [this](const QString& key) {
            // When setup mode turns on, the handles are reloaded from the panel before the overlay
            // state is recomputed, so they appear at the panel's values.
            if (key == QLatin1String("setupModeEnabled")) {
                if (m_panel->isSetupModeEnabled())
                    updateTextureWithForTiltShiftController(m_panel);
                updateOverlaysAndZoom();
            } else if (key == QLatin1String("tiltShiftEnabled")) {
                updateOverlaysAndZoom();
            }
        });
    }
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const QString& name : {FWTSidebarRecordingTiltShiftControllerSettingsDidLoad,
                                FWTSidebarRecordingTiltShiftControllerPresetDidChange}) {
        // Every window's overlays get these posts. updateTextureWithForTiltShiftController ignores
        // any panel but this window's own.
        center.addObserver(this, name, nullptr, [this](const platform::Notification& n) {
            updateTextureWithForTiltShiftController(n.object);
        });
    }
    auto fromSelectedSource = [this](const platform::Notification& n) {
        // With no selectedSource callback, every post is accepted. With one, the post's object
        // must be non-null and equal the source selected at that moment.
        return !m_host.selectedSource || (n.object && n.object == m_host.selectedSource());
    };
    center.addObserver(this, FWTOCPCaptureSourceShouldShowSettingsOverlay, nullptr,
                       [this, fromSelectedSource](const platform::Notification& n) {
                           if (fromSelectedSource(n)) {
                               updateFocusSupport();
                               setRemoteCamSettingsEnabled(true);
                           }
                       });
    // Hiding is accepted from any source, unlike the other remote-camera posts.
    center.addObserver(this, FWTOCPCaptureSourceShouldHideSettingsOverlay, nullptr,
                       [this](const platform::Notification&) { setRemoteCamSettingsEnabled(false); });
    center.addObserver(this, FWTOCPCaptureSourcePointsOfInterestDidUpdateRemotelyNotification, nullptr,
                       [this, fromSelectedSource](const platform::Notification& n) {
                           if (fromSelectedSource(n)) {
                               updateFocusSupport();
                               remotePointsDidUpdate(n.userInfo);
                           }
                       });
    center.addObserver(this, FWTOCPCaptureSourceFocusSettingDidChangeNotification, nullptr,
                       [this, fromSelectedSource](const platform::Notification& n) {
                           // Flashes happen only while the remote overlay is drawn.
                           if (fromSelectedSource(n) && m_drawRemoteCam)
                               m_remoteCam.flashFocusImage();
                       });
    center.addObserver(this, FWTOCPCaptureSourceExposureSettingDidChangeNotification, nullptr,
                       [this, fromSelectedSource](const platform::Notification& n) {
                           if (fromSelectedSource(n) && m_drawRemoteCam)
                               m_remoteCam.flashExposureImage();
                       });
    // Both markers start at the picture's centre, in the 0…1 point-of-interest space.
    m_remoteCam.updateWithFocusPointOfInterest({0.5, 0.5});
    m_remoteCam.updateWithExposurePointOfInterest({0.5, 0.5});
}

FWTCompositorSettingsOverlays::~FWTCompositorSettingsOverlays() {
    // Observers are removed first, so no post reaches the object while it is being torn down.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_view) {
        m_view->setDrawSettingsOverlays(false, false);
        m_view->setSettingsOverlayGenerators(nullptr, nullptr);
    }
}

void FWTCompositorSettingsOverlays::setRemoteCamSettingsEnabled(bool enabled) {
    m_remoteCamSettingsEnabled = enabled;
    updateOverlaysAndZoom();
}

void FWTCompositorSettingsOverlays::updateTextureWithForTiltShiftController(QObject* panel) {
    // The handles stay put for another window's panel, or for a movie that is missing or has zero
    // size.
    if (!m_panel || panel != m_panel.data() || !m_host.movieSize)
        return;
    const QSizeF size = m_host.movieSize();
    if (!(size.width() > 0 && size.height() > 0))
        return;
    // A scale of 1 is used when the host gives none.
    m_tiltShift.setViewScaleFactor(m_host.viewScaleFactor ? m_host.viewScaleFactor() : 1.0f);
    m_tiltShift.setMovieSize(size);
    m_tiltShift.restoreInterfaceWithVectorOne(m_panel->vectorOne(), m_panel->vectorTwo(), m_panel->blurDistance());
    updateOverlaysAndZoom();
}

void FWTCompositorSettingsOverlays::sendPointOfInterestToCamera(bool focus) {
    // qobject_cast yields null when the selection is not a remote-camera source, and then nothing
    // is sent.
    auto* source = m_host.selectedSource ? qobject_cast<FWTOCPCaptureSource*>(m_host.selectedSource()) : nullptr;
    if (!source)
        return;
    // Exactly one of focus or exposure is marked as being edited, and white balance never is.
    source->setEditingFocus(focus);
    source->setEditingExposure(!focus);
    source->setEditingWhiteBalance(false);
    if (focus)
        source->setFocusPoint(m_remoteCam.focusPointOfInterest());
    else
        source->setExposurePoint(m_remoteCam.exposurePointOfInterest());
}

void FWTCompositorSettingsOverlays::updateFocusSupport() {
    // The camera's reports (and its selection) come with these notifications, so its focus
    // support is read again with each.
    if (auto* source = m_host.selectedSource ? qobject_cast<FWTOCPCaptureSource*>(m_host.selectedSource()) : nullptr) {
        m_remoteCam.setFocusSupported(source->hasFocus());
        if (m_view)
            m_view->update();
    }
}

void FWTCompositorSettingsOverlays::viewDidResize() {
    // The handles and markers are placed for the view's scale and the movie's size, which may
    // have changed meanwhile.
    updateTextureWithForTiltShiftController(m_panel);
    // The tilt-shift handles are refreshed first, then the markers.
    updateOCPOverlay();
}

void FWTCompositorSettingsOverlays::updateOCPOverlay() {
    if (!m_host.movieSize)
        return;
    const QSizeF size = m_host.movieSize();
    if (!(size.width() > 0 && size.height() > 0))
        return;
    m_remoteCam.setMovieSize(size);
    m_remoteCam.setViewScaleFactor(m_host.viewScaleFactor ? m_host.viewScaleFactor() : 1.0f);
    // The markers keep their places in the picture: movie pixels follow the points of interest.
    m_remoteCam.setFocusPoint(m_remoteCam.pointForPointOfInterest(m_remoteCam.focusPointOfInterest()));
    m_remoteCam.setExposurePoint(m_remoteCam.pointForPointOfInterest(m_remoteCam.exposurePointOfInterest()));
    m_remoteCam.setTextureDirty(true);
    // Splitting runs after both markers have been re-placed, so it works on their current pixel
    // positions.
    m_remoteCam.readjustPointsOfInterestIfNecessary();
    if (m_view)
        m_view->update();
}

void FWTCompositorSettingsOverlays::remotePointsDidUpdate(const QVariantMap& userInfo) {
    if (!m_host.movieSize)
        return;
    const QSizeF size = m_host.movieSize();
    if (!(size.width() > 0 && size.height() > 0))
        return;
    m_remoteCam.setMovieSize(size);
    m_remoteCam.setViewScaleFactor(m_host.viewScaleFactor ? m_host.viewScaleFactor() : 1.0f);
    // A missing or unconvertible value leaves that marker where it was.
    const QVariant focus = userInfo.value(QStringLiteral("focusPointValue"));
    if (focus.canConvert<QPointF>())
        m_remoteCam.updateWithFocusPointOfInterest(focus.toPointF());
    const QVariant exposure = userInfo.value(QStringLiteral("exposurePointValue"));
    if (exposure.canConvert<QPointF>())
        m_remoteCam.updateWithExposurePointOfInterest(exposure.toPointF());
    if (m_view)
        m_view->update();
}

void FWTCompositorSettingsOverlays::updateOverlaysAndZoom() {
    const bool r = m_remoteCamSettingsEnabled;
    const bool t = m_panel && m_panel->isSetupModeEnabled() && m_panel->isTiltShiftEnabled();
    const bool dR = m_drawRemoteCam;
    const bool dT = m_drawTiltShift;
    if (m_host.lockAutoZoom)
        m_host.lockAutoZoom(r || t);
    if (m_view) {
        // Entering: an overlay is wanted while neither is drawn. The current blend is saved and
        // the blend is forced to 1. For example, blend 0.4 is saved, and the blend becomes 1.
        if ((r && !dR && !dT) || (t && !dT && !dR)) {
            m_preSettingsPreviewBlend = m_view->previewBlend();
            m_view->setPreviewBlend(1.0f);
        } else if ((!r && dR && !dT) || (!t && dT && !dR)) {
            if (m_view->previewBlend() == 1.0f)
                m_view->setPreviewBlend(m_preSettingsPreviewBlend);
        }
    }
    // The drawn flags change only after the comparisons above, which need the previous values.
    m_drawRemoteCam = r;
    m_drawTiltShift = t;
    // The markers are refreshed each time this runs with the remote overlay on.
    if (m_drawRemoteCam)
        updateOCPOverlay();
    if (m_view)
        m_view->setDrawSettingsOverlays(m_drawTiltShift, m_drawRemoteCam);
}
