#pragma once
// The OpenGL view of the document window that shows what the camera will add to the movie:
// the stored frame at the current position, the live picture blended over it, the media
// layers, the cue video, the framing overlays and the settings overlays. It owns no model
// data; it decides which layers are drawn, in which order and with which alpha, and draws
// them through FWTCompositorRenderer.
//
// Zoom: under auto zoom the movie fits the visible area; otherwise the view's frame (the
// scrolled document, frameSize()) grows with the zoom factor and the visible area scrolls
// over it (visibleRect(), moved by FWTCompositorScrollView's scroll bars or by dragging).
#include "FWTCompositorRenderer.h"
#include "FWTCompositorScene.h"
#include "FWTOpenGLContext.h"

#include <QOpenGLWidget>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

#include "FWTMovie.h"

class DXCVTexture;

class FWTCompositorView : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit FWTCompositorView(QWidget* parent = nullptr);
    ~FWTCompositorView() override;

    // --- wiring ---
    // The movie shown (not owned); its textures are observed while set.
    void setStopMotionMovie(FWTMovie* movie);
    FWTMovie* stopMotionMovie() const { return m_movie; }
    // Where the live picture comes from: the selected capture source's preview texture.
    void setPreviewTextureProvider(std::function<DXCVTexture*()> provider);
    DXCVTexture* previewTexture() const;
    // The selected source's device orientation (0 none … 3 half turn).
    void setDeviceOrientationProvider(std::function<int()> provider) { m_orientation = std::move(provider); }
    void setupTextureObserving();
    void removeTextureObserving();
    void setupKeyValueObserving();
    void removeKeyValueObserving();

    // --- drawn state ---
    const FWTCompositorState& state() const { return m_state; }
    float previewBlend() const { return m_state.previewBlend; }
    void setPreviewBlend(float blend);
    float oldPreviewBlendValue() const { return m_oldPreviewBlendValue; }
    void liveVideoNone();
    void liveVideoHalf();
    void liveVideoFull();
    bool isPreviewHidden() const { return m_state.isPreviewHidden; }
    void setPreviewHidden(bool hidden);
    int movieFrameView() const { return m_state.movieFrameView; }
    void setMovieFrameView(int frame);
    void setHasStopMotionMovieFrames(bool has);
    bool isCueVideoTrackVisible() const { return m_state.isCueVideoTrackVisible; }
    void setIsCueVideoTrackVisible(bool visible);
    void setFramingOverlays(const FWTFramingOverlaySettings& settings);
    // The framing overlays follow the twelve user defaults while bound (from set-up until
    // removeKeyValueObserving()).
    void bindFramingOverlaysToUserDefaults();
    void unbindFramingOverlays();
    bool isSelectingChromaKeyColorMode() const { return m_state.isSelectingChromaKeyColorMode; }
    void setIsSelectingChromaKeyColorMode(bool on);
    bool isPreviewObserving() const { return m_previewObserving; }
    // Another source (or device) was selected: the view moves to its live picture.
    void selectedSourceDidChange();

    // --- blinking ---
    bool isBlinkingRunning() const { return m_state.isBlinkingRunning; }
    void setBlinkingRunning(bool on);
    double blinkingInterval() const { return m_blinkingInterval; }
    void setBlinkingInterval(double seconds);
    bool blinkingState() const { return m_state.blinkingState; }
    void setBlinkingState(bool phase);
    void setMarkPreviewWhenBlinking(bool mark) { m_state.markPreviewWhenBlinking = mark; }
    QRectF blinkingActionRect() const;
    QTimer* blinkingTimer() const { return m_blinkingTimer.get(); }

    // --- zoom and scrolling ---
    float zoomFactor() const { return m_zoomFactor; }
    void setZoomFactor(float factor);
    bool isAutoZoom() const { return m_isAutoZoom; }
    void setIsAutoZoom(bool on);
    QRectF zoomedMovieViewRect() const;
    QRectF calculateMovieDrawingRect() const;
    QRectF movieDrawRect() const { return m_movieDrawRect; }
    // The size of the scrolled document and the part of it that shows (view points).
    QSizeF frameSize() const { return m_frameSize; }
    QRectF visibleRect() const { return QRectF(m_visibleOrigin, QSizeF(size())); }
    void scrollToVisibleOrigin(QPointF origin);
    void centerMovie();
    bool isInterpolationLinear() const { return m_state.isInterpolationLinear; }
    int mouseOperation() const { return m_state.mouseOperation; }

    // --- settings overlays (the tilt-shift handles, the remote camera's markers) ---
    // The generators are owned by whoever sets them, who clears them before they go. While
    // one is drawn, a mouse press on one of its points is its drag.
    void setSettingsOverlayGenerators(FWTQuartzCompositionTextureGenerator* tiltShift,
                                      FWTQuartzCompositionTextureGenerator* remoteCam);
    void setDrawSettingsOverlays(bool tiltShift, bool remoteCam);

    // --- drawing ---
    // The layers the last paint drew (tests).
    const std::vector<FWTCompositorRenderer::Layer>& lastDrawnLayers() const { return m_lastLayers; }
    FWTCompositorLayers currentLayers();

public slots:
    void textureDidChange() { update(); }
    void textureDidInvalidate() { update(); }

signals:
    void zoomChanged();
    void frameChanged(); // frame size or visible origin
    void resized();      // after the view took its new size

protected:
    void initializeGL() override;
    void paintGL() override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void startPreviewObserving();
    void stopPreviewObserving();
    void setupBlinkingTimer();
    void updateFrame(bool keepCentre);
    void updateCursor();
    double backingScale() const { return devicePixelRatioF(); }

    QPointer<FWTMovie> m_movie;
    std::function<DXCVTexture*()> m_previewProvider;
    std::function<int()> m_orientation;
    FWTCompositorState m_state;
    float m_oldPreviewBlendValue = 0.5f;
    bool m_previewObserving = false;
    DXCVTexture* m_observedPreview = nullptr; // valid while m_observedPreviewAlive is
    std::weak_ptr<DXTexture*> m_observedPreviewAlive;
    bool m_textureObserving = false;
    std::vector<QMetaObject::Connection> m_movieConnections;
    QMetaObject::Connection m_defaultsConnection;

    double m_blinkingInterval = 0.5;
    std::unique_ptr<QTimer> m_blinkingTimer;

    float m_zoomFactor = 1.0f;
    bool m_isAutoZoom = true;
    QRectF m_movieDrawRect;
    QSizeF m_frameSize;
    QPointF m_visibleOrigin;
    bool m_mouseIsDown = false;
    QPoint m_mouseDownLocation;

    FWTQuartzCompositionTextureGenerator* m_tiltShiftGenerator = nullptr;
    FWTQuartzCompositionTextureGenerator* m_remoteCamGenerator = nullptr;
    FWTQuartzCompositionTextureGenerator* m_overlayMouseTarget = nullptr;

    std::unique_ptr<FWTOpenGLContext> m_context;
    std::unique_ptr<FWTCompositorRenderer> m_renderer;
    std::vector<FWTCompositorRenderer::Layer> m_lastLayers;
};
