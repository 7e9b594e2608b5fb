/*
 * Keeps the compositor's drawn state and its layers in step with the movie, the selected capture
 * source and user defaults, and draws them with FWTCompositorRenderer in a context of its own.
 * Texture observers and key observation trigger repaints, and the setters touch the state and call
 * update only when a value really changes. The live picture is observed only while it can be
 * shown: with the blend above zero, during blinking, or when no stored frame is shown. Zoom and
 * scrolling keep a frame size and a visible origin in view points; the movie drawing rectangle
 * derives from them and is scaled to backing pixels at paint. A press goes, in this order, to a
 * dragged settings-overlay point, a chroma-key pick, the blinking indicator or panning.
 */
#include "FWTCompositorView.h"

#include "DXCVTexture.h"
#include "DXTexture.h"
#include "FWTCompositorZoom.h"
#include "FWTQuartzCompositionTextureGenerator.h"

#include "FWTCaptureTrack.h"
#include "FWTMovie.h"
#include "FWTMovieTexture.h"

#include "FWTCaptureParts.h"
#include "NotificationCenter.h"

#include "Framebuffer.h"
#include "UserDefaults.h"

#include <QMouseEvent>
#include <QResizeEvent>

#include <cmath>

namespace {

// The movie hands out FWTMovieTexture pointers. Only those that are DXTexture can be observed or
// drawn; any other becomes null.
DXTexture* compositorTexture(FWTMovieTexture* texture) { return dynamic_cast<DXTexture*>(texture); }

} // namespace

FWTCompositorView::FWTCompositorView(QWidget* parent) : QOpenGLWidget(parent) {
    setFormat(FWTOpenGLContext::basicPixelFormat());
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(64, 48);
    // As the original set-up: through 0.5 to 1.0, so the blend machine has run once.
    setPreviewBlend(0.5f);
    // The blend starts at 1.0, so neither call crosses zero, and neither starts or stops observing
    // the live picture.
    setPreviewBlend(1.0f);
    updateCursor();
}

FWTCompositorView::~FWTCompositorView() {
    removeKeyValueObserving();
    removeTextureObserving();
    stopPreviewObserving();
    // Only a view whose initializeGL made a context has GL objects to free.
    if (m_context) {
        // GL objects go while the view's context is current.
        makeCurrent();
        // The renderer goes before the context it was made under.
        m_renderer.reset();
        m_context.reset();
        doneCurrent();
    }
}

// --- wiring ---

void FWTCompositorView::setStopMotionMovie(FWTMovie* movie) {
    // Same movie: nothing is rewired and the frame is kept.
    if (m_movie == movie)
        return;
    // Observers come off before m_movie changes, because removal finds the textures through
    // m_movie.
    removeKeyValueObserving();
    removeTextureObserving();
    m_movie = movie;
    if (movie) {
        setupTextureObserving();
        setupKeyValueObserving();
    }
    // The centre is not kept, since the old scroll position belongs to the old movie.
    updateFrame(false);
    update();
}

void FWTCompositorView::setPreviewTextureProvider(std::function<DXCVTexture*()> provider) {
    // The observing flag survives a provider change. Observing also starts whenever the live
    // picture could be shown: blend above zero, blinking, or frame view below 1.
    const bool observing = m_previewObserving;
    stopPreviewObserving();
    m_previewProvider = std::move(provider);
    if (observing || m_state.previewBlend > 0 || m_state.isBlinkingRunning || m_state.movieFrameView < 1)
        startPreviewObserving();
    update();
}

DXCVTexture* FWTCompositorView::previewTexture() const { return m_previewProvider ? m_previewProvider() : nullptr; }

void FWTCompositorView::setupTextureObserving() {
    // Without a movie nothing is observed; the flag makes repeated calls add each observer only
    // once.
    if (!m_movie || m_textureObserving)
        return;
    for (FWTMovieTexture* t : {m_movie->movieDXTexture(), m_movie->backgroundTracksDXTexture(),
                               m_movie->foregroundTracksDXTexture(), m_movie->cueVideoDXTexture()}) {
        if (DXTexture* texture = compositorTexture(t))
            texture->addTextureObserver(this);
    }
    m_textureObserving = true;
    m_movieDrawRect = calculateMovieDrawingRect();
    // Resumes live-picture observing if it was on or if the blend shows the picture.
    if (m_previewObserving || m_state.previewBlend > 0)
        startPreviewObserving();
}

void FWTCompositorView::removeTextureObserving() {
    if (!m_textureObserving)
        return;
    // The flag is cleared first, so even with no movie the view counts as no longer observing.
    m_textureObserving = false;
    if (!m_movie)
        return;
    for (FWTMovieTexture* t : {m_movie->movieDXTexture(), m_movie->backgroundTracksDXTexture(),
                               m_movie->foregroundTracksDXTexture(), m_movie->cueVideoDXTexture()}) {
        if (DXTexture* texture = compositorTexture(t))
            texture->removeTextureObserver(this);
    }
}

void FWTCompositorView::bindFramingOverlaysToUserDefaults() {
    // Already bound: returns without re-reading the defaults.
    if (m_defaultsConnection)
        return;
    setFramingOverlays(FWTFramingOverlaySettings::fromUserDefaults());
    m_defaultsConnection = connect(&platform::UserDefaults::standardUserDefaults(),
                                   &platform::UserDefaults::valueChanged, this, [this](const QString& key) {
                                       // Only the overlay keys re-read the settings, and
                                       // setFramingOverlays ignores equal settings.
                                       if (FWTFramingOverlaySettings::userDefaultsKeys().contains(key))
                                           setFramingOverlays(FWTFramingOverlaySettings::fromUserDefaults());
                                   });
}

void FWTCompositorView::unbindFramingOverlays() {
    disconnect(m_defaultsConnection);
    m_defaultsConnection = {};
}

void FWTCompositorView::setupKeyValueObserving() {
    bindFramingOverlaysToUserDefaults();
    // Removed before being added, so repeated setup leaves a single selected-device observer.
    platform::NotificationCenter::defaultCenter().removeObserver(this, FWTSelectedDeviceDidChange, nullptr);
    platform::NotificationCenter::defaultCenter().addObserver(
        this, FWTSelectedDeviceDidChange, nullptr,
        [this](const platform::Notification&) { selectedSourceDidChange(); });
    // The device observer is set even without a movie. Movie keys are connected once, until
    // removeKeyValueObserving clears the list.
    if (!m_movie || !m_movieConnections.empty())
        return;
    // Current values are copied in before changes are observed.
    setHasStopMotionMovieFrames(m_movie->hasStopMotionMovieFrames());
    setMovieFrameView(m_movie->frameView());
    m_movieConnections.push_back(connect(m_movie, &platform::Object::keyChanged, this, [this](const QString& key) {
        if (!m_movie)
            return;
        if (key == QLatin1String("frameView"))
            setMovieFrameView(m_movie->frameView());
        else if (key == QLatin1String("hasStopMotionMovieFrames"))
            setHasStopMotionMovieFrames(m_movie->hasStopMotionMovieFrames());
        else if (key == QLatin1String("movieWidth") || key == QLatin1String("movieHeight")
                 || key == QLatin1String("moviePixelAspectRatio"))
            updateFrame(true);
    }));
}

void FWTCompositorView::removeKeyValueObserving() {
    unbindFramingOverlays();
    platform::NotificationCenter::defaultCenter().removeObserver(this, FWTSelectedDeviceDidChange, nullptr);
    for (const QMetaObject::Connection& c : m_movieConnections)
        disconnect(c);
    m_movieConnections.clear();
}

void FWTCompositorView::startPreviewObserving() {
    DXCVTexture* preview = previewTexture();
    // Re-registers when the provider answers another texture or the observed one has died. An
    // expired alive token means the old pointer must not be touched.
    if (preview != m_observedPreview || m_observedPreviewAlive.expired()) {
        if (!m_observedPreviewAlive.expired())
            m_observedPreview->removeTextureObserver(this);
        m_observedPreview = preview;
        m_observedPreviewAlive = preview ? preview->aliveToken() : std::weak_ptr<DXTexture*>();
        if (preview)
            preview->addTextureObserver(this);
    }
    // Set even when the provider answers null, so a later source change can retry through
    // selectedSourceDidChange.
    m_previewObserving = true;
}

void FWTCompositorView::stopPreviewObserving() {
    // Only a texture that is still alive is told to drop the observer.
    if (!m_observedPreviewAlive.expired())
        m_observedPreview->removeTextureObserver(this);
    m_observedPreview = nullptr;
    m_observedPreviewAlive.reset();
    m_previewObserving = false;
}

void FWTCompositorView::selectedSourceDidChange() {
    // Follows the newly selected source only while observing.
    if (m_previewObserving)
        startPreviewObserving();
    update();
}

// --- drawn state ---

void FWTCompositorView::setPreviewBlend(float blend) {
    // Exact comparison, so equal values do nothing.
    if (m_state.previewBlend == blend)
        return;
    // Observing follows crossings of zero only while blinking is off, since setBlinkingRunning
    // keeps it on during blinking. Going from 0 to 0.3 starts it, and from 0.3 to 0 stops it.
    if (!m_state.isBlinkingRunning) {
        if (m_state.previewBlend <= 0 && blend > 0)
            startPreviewObserving();
        else if (m_state.previewBlend > 0 && blend <= 0)
            stopPreviewObserving();
    }
    m_state.previewBlend = blend;
    update();
}

void FWTCompositorView::liveVideoNone() {
    // Only a partial blend strictly between 0.1 and 0.99 is remembered, so the extremes never
    // overwrite it. At 0.4, None then Half restores 0.4.
    if (m_state.previewBlend > 0.1f && m_state.previewBlend < 0.99f)
        m_oldPreviewBlendValue = m_state.previewBlend;
    setPreviewBlend(0.0f);
}

void FWTCompositorView::liveVideoFull() {
    if (m_state.previewBlend > 0.1f && m_state.previewBlend < 0.99f)
        m_oldPreviewBlendValue = m_state.previewBlend;
    setPreviewBlend(1.0f);
}

void FWTCompositorView::liveVideoHalf() {
    // A stored value outside 0 to 1 falls back to 0.5.
    if (m_oldPreviewBlendValue < 0.0f || m_oldPreviewBlendValue > 1.0f)
        m_oldPreviewBlendValue = 0.5f;
    setPreviewBlend(m_oldPreviewBlendValue);
}

void FWTCompositorView::setPreviewHidden(bool hidden) {
    if (m_state.isPreviewHidden == hidden)
        return;
    m_state.isPreviewHidden = hidden;
    update();
}

void FWTCompositorView::setMovieFrameView(int frame) {
    if (m_state.movieFrameView == frame)
        return;
    m_state.movieFrameView = frame;
    // Below 1 the live frame is shown: a zero blend is still observed, and a half blend goes full.
    if (frame < 1) {
        if (m_state.previewBlend == 0.0f)
            startPreviewObserving();
        if (m_state.previewBlend == 0.5f)
            setPreviewBlend(1.0f);
    } else {
        // On a stored frame a zero blend stops observing, and a full blend drops to 0.5 unless
        // blinking runs. For example, frame view 0 to 2 at blend 1.0 gives 0.5.
        if (m_state.previewBlend == 0.0f)
            stopPreviewObserving();
        if (m_state.previewBlend == 1.0f && !m_state.isBlinkingRunning)
            setPreviewBlend(0.5f);
    }
    update();
}

void FWTCompositorView::setHasStopMotionMovieFrames(bool has) {
    if (m_state.hasStopMotionMovieFrames == has)
        return;
    m_state.hasStopMotionMovieFrames = has;
    update();
}

void FWTCompositorView::setIsCueVideoTrackVisible(bool visible) {
    if (m_state.isCueVideoTrackVisible == visible)
        return;
    m_state.isCueVideoTrackVisible = visible;
    update();
}

void FWTCompositorView::setFramingOverlays(const FWTFramingOverlaySettings& settings) {
    if (m_state.overlays == settings)
        return;
    m_state.overlays = settings;
    update();
}

void FWTCompositorView::setIsSelectingChromaKeyColorMode(bool on) {
    if (m_state.isSelectingChromaKeyColorMode == on)
        return;
    m_state.isSelectingChromaKeyColorMode = on;
    updateCursor();
    update();
}

// --- blinking ---

void FWTCompositorView::setBlinkingRunning(bool on) {
    if (m_state.isBlinkingRunning == on)
        return;
    m_state.isBlinkingRunning = on;
    // Blinking shows the live picture even at blend zero, so observing is added then and dropped
    // when blinking stops.
    if (on) {
        setupBlinkingTimer();
        if (m_state.previewBlend == 0.0f)
            startPreviewObserving();
    } else {
        // Destroying the timer ends the toggling; blinkingState keeps its last phase.
        m_blinkingTimer.reset();
        if (m_state.previewBlend == 0.0f)
            stopPreviewObserving();
    }
    update();
}

void FWTCompositorView::setBlinkingInterval(double seconds) {
    if (m_blinkingInterval == seconds)
        return;
    const double old = m_blinkingInterval;
    // A positive interval given while stopped with no earlier interval starts blinking. The
    // interval is stored first so that setupBlinkingTimer uses it.
    if (!m_state.isBlinkingRunning && old <= 0 && seconds > 0) {
        m_blinkingInterval = seconds;
        setBlinkingRunning(true);
        return;
    }
    m_blinkingInterval = seconds;
    // A zero or negative interval stops running blinking; any other change rebuilds the timer at
    // the new period.
    if (m_state.isBlinkingRunning && seconds <= 0)
        setBlinkingRunning(false);
    else if (m_state.isBlinkingRunning)
        setupBlinkingTimer();
}

void FWTCompositorView::setBlinkingState(bool phase) {
    if (m_state.blinkingState == phase)
        return;
    m_state.blinkingState = phase;
    update();
}

void FWTCompositorView::setupBlinkingTimer() {
    // The old timer is dropped first, so at most one timer toggles the phase.
    m_blinkingTimer.reset();
    if (!m_state.isBlinkingRunning || m_blinkingInterval <= 0)
        return;
    m_blinkingTimer = std::make_unique<QTimer>();
    // Seconds become whole milliseconds, so 0.25 gives 250.
    m_blinkingTimer->setInterval(int(std::lround(m_blinkingInterval * 1000.0)));
    connect(m_blinkingTimer.get(), &QTimer::timeout, this, [this] { setBlinkingState(!m_state.blinkingState); });
    m_blinkingTimer->start();
}

QRectF FWTCompositorView::blinkingActionRect() const {
    // Off: a sizeless rect, which contains no point, so presses never hit the indicator.
    if (!m_state.isBlinkingRunning)
        return QRectF(-1, -1, 0, 0);
    // A 30-point square centred on the indicator. The default point (25,25) gives (10,10,30,30) in
    // frame coordinates.
    return QRectF(m_state.blinkingIndicatorPoint - QPointF(15, 15), QSizeF(30, 30));
}

// --- zoom and scrolling ---

QRectF FWTCompositorView::zoomedMovieViewRect() const {
    // Without a movie the rect is empty.
    if (!m_movie)
        return {};
    return FWTCompositorZoom::zoomedMovieViewRect(m_movie->movieViewRect(), m_zoomFactor);
}

QRectF FWTCompositorView::calculateMovieDrawingRect() const {
    return FWTCompositorZoom::calculateMovieDrawingRect(zoomedMovieViewRect(), m_frameSize);
}

void FWTCompositorView::setZoomFactor(float factor) {
    if (m_zoomFactor == factor)
        return;
    m_zoomFactor = factor;
    // The linear flag stays on up to 1.5 and goes off above it, so 2.0 turns it off.
    m_state.isInterpolationLinear = factor <= 1.5f;
    // Under auto zoom updateFrame computes the factor itself, so the frame is rebuilt only at a
    // fixed zoom.
    if (!m_isAutoZoom)
        updateFrame(true);
    emit zoomChanged();
    update();
}

void FWTCompositorView::setIsAutoZoom(bool on) {
    if (m_isAutoZoom == on)
        return;
    m_isAutoZoom = on;
    updateFrame(true);
    emit zoomChanged();
    update();
}

void FWTCompositorView::updateFrame(bool keepCentre) {
    const QSizeF visible(size());
    const QSizeF oldFrame = m_frameSize;
    // Auto zoom fits the movie: the frame equals the widget size and the origin sits at zero, so
    // nothing scrolls; zoomChanged fires only when the fit changes.
    if (m_isAutoZoom) {
        const float fit =
            m_movie ? float(FWTCompositorZoom::autoZoomFactorForRect(visible, m_movie->movieViewSize())) : 1.0f;
        if (fit != m_zoomFactor) {
            m_zoomFactor = fit;
            m_state.isInterpolationLinear = fit <= 1.5f;
            emit zoomChanged();
        }
        m_frameSize = visible;
        m_visibleOrigin = QPointF(0, 0);
    } else {
        m_frameSize = FWTCompositorZoom::calculateFrameSize(zoomedMovieViewRect(), visible);
        // The old frame is passed only when keeping the centre and when it had a size; otherwise
        // the new frame is passed as both old and new.
        const QRectF moved = keepCentre && !oldFrame.isEmpty()
                                 ? FWTCompositorZoom::scrollForOldFrame(visibleRect(), oldFrame, m_frameSize)
                                 : FWTCompositorZoom::scrollForOldFrame(visibleRect(), m_frameSize, m_frameSize);
        m_visibleOrigin = moved.topLeft();
    }
    // Recomputed after both branches, because frame size and zoom feed it.
    m_movieDrawRect = calculateMovieDrawingRect();
    emit frameChanged();
    update();
}

void FWTCompositorView::scrollToVisibleOrigin(QPointF origin) {
    // The requested origin is passed through scrollForOldFrame with the same frame twice before it
    // is compared and stored, so an unchanged result emits nothing.
    const QRectF clamped =
        FWTCompositorZoom::scrollForOldFrame(QRectF(origin, QSizeF(size())), m_frameSize, m_frameSize);
    if (clamped.topLeft() == m_visibleOrigin)
        return;
    m_visibleOrigin = clamped.topLeft();
    emit frameChanged();
    update();
}

void FWTCompositorView::centerMovie() {
    // The origin that puts the frame's centre in the widget's centre: a frame 1000 wide in a
    // widget 600 wide gives x 200.
    scrollToVisibleOrigin(QPointF((m_frameSize.width() - width()) * 0.5, (m_frameSize.height() - height()) * 0.5));
}

void FWTCompositorView::resizeEvent(QResizeEvent* event) {
    QOpenGLWidget::resizeEvent(event);
    // A resize keeps the centre, and resized follows frameChanged.
    updateFrame(true);
    emit resized();
}

// --- drawing ---

FWTCompositorLayers FWTCompositorView::currentLayers() {
    FWTCompositorLayers layers;
    // Looked up even without a movie, so the live picture can still be drawn alone.
    layers.previewTexture = previewTexture();
    if (!m_movie)
        return layers;
    // Set from the movie's inner movie, not only from m_movie being set.
    layers.hasMovie = m_movie->theMovie() != nullptr;
    layers.movieTexture = compositorTexture(m_movie->movieDXTexture());
    layers.backgroundTexture = compositorTexture(m_movie->backgroundTracksDXTexture());
    layers.foregroundTexture = compositorTexture(m_movie->foregroundTracksDXTexture());
    layers.cueVideoTexture = compositorTexture(m_movie->cueVideoDXTexture());
    if (layers.cueVideoTexture)
        layers.cueVideoAlpha = layers.cueVideoTexture->alphaValue();
    // Opaque copy only when the capture track onion-skins in a graphics mode other than 260.
    if (FWTCaptureTrack* capture = layers.hasMovie ? m_movie->theCaptureTrack() : nullptr)
        layers.movieOpaqueCopy = capture->isOnionSkinning() && capture->onionSkinningGraphicsMode() != 260;
    layers.movieSize = m_movie->movieSize();
    layers.movieViewSize = m_movie->movieViewSize();
    layers.tiltShiftGenerator = m_tiltShiftGenerator;
    layers.remoteCamGenerator = m_remoteCamGenerator;
    return layers;
}

void FWTCompositorView::setSettingsOverlayGenerators(FWTQuartzCompositionTextureGenerator* tiltShift,
                                                     FWTQuartzCompositionTextureGenerator* remoteCam) {
    m_tiltShiftGenerator = tiltShift;
    m_remoteCamGenerator = remoteCam;
    // A drag may still hold the old generator, so the target is cleared and the next move or
    // release does not reach it.
    m_overlayMouseTarget = nullptr;
    update();
}

void FWTCompositorView::setDrawSettingsOverlays(bool tiltShift, bool remoteCam) {
    m_state.drawTiltShiftSettingsOverlay = tiltShift;
    m_state.drawRemoteCamSettingsOverlay = remoteCam;
    update();
}

void FWTCompositorView::initializeGL() {
    // The view draws in its own context, which shares textures with the shared context.
    if (!FWTOpenGLContext::globalSharedOpenGLContext())
        return;
    makeCurrent();
    m_context = std::make_unique<FWTOpenGLContext>();
    m_renderer = std::make_unique<FWTCompositorRenderer>();
}

void FWTCompositorView::paintGL() {
    if (!m_context) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    const double scale = backingScale();
    m_state.backingScale = scale;
    m_state.currentOrientation = m_orientation ? m_orientation() : 0;
    // The projection covers the visible part of the frame in backing pixels, so scrolling moves
    // the whole drawing.
    const QRectF visible(m_visibleOrigin * scale, QSizeF(size()) * scale);
    m_context->setProjection(platform::gl::windowProjection(visible));
    // Without a movie the whole frame is the target.
    const QRectF target = m_movie ? m_movieDrawRect : QRectF(QPointF(0, 0), m_frameSize);
    // Rounded to whole backing pixels: at scale 2, x 10.3 becomes 20.6 and rounds to 21.
    const QRectF aligned(std::round(target.x() * scale), std::round(target.y() * scale),
                         std::round(target.width() * scale), std::round(target.height() * scale));
    m_lastLayers = m_renderer->draw(aligned, m_state, currentLayers(), *m_context);
}

// --- mouse ---

void FWTCompositorView::updateCursor() {
    // A crosshair while picking. Hand cursors appear only at a fixed zoom whose frame exceeds the
    // widget, when there is something to pan.
    if (m_state.isSelectingChromaKeyColorMode)
        setCursor(Qt::CrossCursor);
    else if (!m_isAutoZoom && (m_frameSize.width() > width() || m_frameSize.height() > height()))
        setCursor(m_mouseIsDown ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    else
        unsetCursor();
}

void FWTCompositorView::mousePressEvent(QMouseEvent* event) {
    // The press in frame coordinates: the widget point plus the visible origin, as the overlays
    // and the indicator expect.
    const QPointF q = event->position() + m_visibleOrigin;
    m_mouseIsDown = true;
    m_mouseDownLocation = event->globalPosition().toPoint();
    // A drawn settings overlay takes the press when it lands on one of its points.
    for (auto [generator, drawn] : {std::pair{m_tiltShiftGenerator, m_state.drawTiltShiftSettingsOverlay},
                                    std::pair{m_remoteCamGenerator, m_state.drawRemoteCamSettingsOverlay}}) {
        if (!generator || !drawn)
            continue;
        generator->mouseDownWithEvent(event, q, QRectF(QPointF(0, 0), m_frameSize), m_movieDrawRect);
        // The first generator that starts dragging a point keeps the mouse until release;
        // tilt-shift is tried before remote cam.
        if (generator->isDraggingAPoint()) {
            m_overlayMouseTarget = generator;
            update();
            event->accept();
            return;
        }
    }
    bool picked = false;
    if (m_state.isSelectingChromaKeyColorMode) {
        DXCVTexture* preview = previewTexture();
        const QRectF r = calculateMovieDrawingRect();
        if (preview && m_movie && r.width() > 0 && r.height() > 0) {
            const double W = m_movie->movieViewSize().width();
            const double H = m_movie->movieViewSize().height();
            // A click maps to movie view pixels, then to the picture's requested size. With rect x
            // 100, width 400, movie width 800 and a click at x 300, px is 400, and a picture 1600
            // wide gives 800.
            const int px = int((q.x() - r.x()) / r.width() * W);
            const int py = int((q.y() - r.y()) / r.height() * H);
            // The live picture is already oriented: the click maps straight into it.
            const QSizeF picture = preview->requestedSize();
            const QPointF at(px / W * picture.width(), py / H * picture.height());
            // A pixel the texture cannot sample leaves the key colour unchanged.
            if (const std::optional<imaging::Color> colour = preview->colorAtPixel(at)) {
                preview->setChromaKeyColor(*colour);
                picked = true;
            }
        }
        // Any press in picking mode ends it, even when nothing was picked.
        setIsSelectingChromaKeyColorMode(false);
    }
    // After a pick the press does nothing more. On the indicator it becomes 4, a pending indicator
    // drag. Elsewhere without Shift it becomes 2, a pending pan. With Shift it is left unchanged.
    if (!picked && blinkingActionRect().contains(q)) {
        m_state.mouseOperation = 4;
    } else if (!picked && !(event->modifiers() & Qt::ShiftModifier)) {
        m_state.mouseOperation = 2;
    }
    updateCursor();
    event->accept();
}

void FWTCompositorView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_mouseIsDown)
        return;
    // A dragged overlay point takes every move until release, repainting only when the generator
    // reports a change.
    if (m_overlayMouseTarget) {
        if (m_overlayMouseTarget->mouseDraggedWithEvent(event, event->position() + m_visibleOrigin,
                                                        QRectF(QPointF(0, 0), m_frameSize), m_movieDrawRect))
            update();
        event->accept();
        return;
    }
    const QPoint w = event->globalPosition().toPoint();
    // The first move turns a pending pan (2) into panning (3) and a pending indicator press (4)
    // into indicator dragging (5).
    if (m_state.mouseOperation == 2)
        m_state.mouseOperation = 3;
    if (m_state.mouseOperation == 3) {
        // Scrolls against the global mouse delta since the last event, so dragging 10 right moves
        // the origin 10 left; global coordinates do not shift as the view scrolls.
        scrollToVisibleOrigin(m_visibleOrigin - QPointF(w - m_mouseDownLocation));
    } else if (m_state.mouseOperation == 4) {
        m_state.mouseOperation = 5;
    }
    if (m_state.mouseOperation == 5) {
        // The indicator follows the mouse in frame coordinates.
        m_state.blinkingIndicatorPoint = event->position() + m_visibleOrigin;
        update();
    }
    // Stored on every move so that the next delta is relative to this event.
    m_mouseDownLocation = w;
    event->accept();
}

void FWTCompositorView::mouseReleaseEvent(QMouseEvent* event) {
    // The overlay generator gets the release and gives up the mouse.
    if (m_overlayMouseTarget) {
        m_overlayMouseTarget->mouseUpWithEvent(event);
        m_overlayMouseTarget = nullptr;
    }
    m_mouseIsDown = false;
    // The operation resets, so the next press decides again.
    m_state.mouseOperation = 0;
    updateCursor();
    update();
    event->accept();
}
