/*
 * Shows the timeline as a horizontally scrolling area whose content uses points with y upwards;
 * toViewport and paintEvent convert between those points and the viewport. setStopMotionMovie
 * drops the old movie's observations and bindings, rebuilds the slot row, and registers key-path
 * observers and notifications that then call updateView or setNeedsDisplay as the movie changes.
 * updateView derives the origin slot, content width, slot count and content height from the
 * movie's tracks, markers and bands, then sets the scroll bar range. A 500 ms eased animation
 * drives the magnification factor passed to the slot row's relayout. A 100 ms timer marks the
 * scrolling state that the band drawing consults.
 */
#include "FWTTimelineView.h"

#include "FWTTrackLabelView.h"

#include "FWTCaptureTrack.h"
#include "FWTMovie.h"
#include "FWTMovieConstants.h"
#include "FWTMovieTrack.h"
#include "FWTVideoTrack.h"

#include "CompositorScroller.h"

#include "Binding.h"
#include "Dispatch.h"
#include "KeyPathObserver.h"
#include "NotificationCenter.h"
#include "UserDefaults.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// Band layout, magnification and zoom factor are all read from this shared defaults store.
platform::UserDefaults& defaults() { return platform::UserDefaults::standardUserDefaults(); }

} // namespace

FWTTimelineView::FWTTimelineView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The dark scroll bar of the window's lower part.
    setHorizontalScrollBar(new CompositorScroller(Qt::Horizontal, this));
    // An opaque viewport means each paint has to cover its whole dirty area itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);
    // One arrow step scrolls by one slot width.
    horizontalScrollBar()->setSingleStep(int(FWTTimelineSlots::SlotWidth));

    // The magnification eases in and out over half a second; a symmetric curve lets a
    // reversal start from 1 − progress at the same size.
    m_magnificationAnimation = new QVariantAnimation(this);
    m_magnificationAnimation->setStartValue(0.0);
    m_magnificationAnimation->setEndValue(1.0);
    m_magnificationAnimation->setDuration(500);
    m_magnificationAnimation->setEasingCurve(QEasingCurve::InOutSine);
    // Each animation tick recomputes the factor and relays out the slots through updateAnimation.
    connect(m_magnificationAnimation, &QVariantAnimation::valueChanged, this, [this] { updateAnimation(); });

    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setFocusPolicy(Qt::ClickFocus);

    m_trackScrollingTimer = new QTimer(this);
    m_trackScrollingTimer->setInterval(100);
    connect(m_trackScrollingTimer, &QTimer::timeout, this, &FWTTimelineView::trackScrollingTimerFired);

    // The connection is kept so the destructor can disconnect it before the view's members go.
    m_defaultsConnection = connect(&defaults(), &platform::UserDefaults::valueChanged, this,
                                   [this](const QString& key) { userDefaultChanged(key); });
    m_contentSize = QSizeF(0, 0);
}

// Observers and notification tokens are dropped here so that no callback can reach a destroyed
// view.
FWTTimelineView::~FWTTimelineView() {
    disconnect(m_defaultsConnection);
    stopKVO();
    m_notifications.clear();
}

// --- connection ---

void FWTTimelineView::setStopMotionMovie(FWTMovie* movie) {
    // For the same movie the teardown is skipped, but the view update and background images below
    // still run.
    if (movie != m_movie) {
        stopKVO();
        m_notifications.clear();
        m_soundBinding.cancel();
        m_rotoscopeBinding.cancel();
        m_backgroundBinding.cancel();
        m_foregroundBinding.cancel();
        m_movie = movie;
        initializeFrames();
        // mapFromGlobal gives viewport coordinates; adding scrollX turns the pointer's x into a
        // content x for the relayout.
        relayoutFrames(viewport()->mapFromGlobal(QCursor::pos()) + QPointF(scrollX(), 0));
        startKVO();
        if (movie) {
            setIsTimeUnitFrames(movie->isTimeUnitFrames());
            auto& centre = platform::NotificationCenter::defaultCenter();
            m_notifications.push_back(centre.addObserverForName(
                FWTThumbnailRenderedNotification, nullptr, [this](const platform::Notification& n) {
                    // The QPointer becomes null if the track object is destroyed before a deferred
                    // call runs.
                    const int index = n.userInfo.value(FWTThumbnailIndex).toInt();
                    QPointer<QObject> track = n.object;
                    // Thumbnails arrive on the main thread; should one not, the view is
                    // still only touched there.
                    if (platform::isMainThread())
                        thumbnailRendered(track, index);
                    else
                        platform::dispatchMain(this, [this, track, index] { thumbnailRendered(track, index); });
                }));
            // Each edit notification name is formed by filling the role's string into
            // FWTTrackEditedNotificationFormat.
            const auto edited = [](uint32_t role) {
                return FWTTrackEditedNotificationFormat.arg(FWTMovieTrack::stringForRole(role));
            };
            m_notifications.push_back(
                centre.addObserverForName(edited(FWTMovieTrack::CaptureRole), nullptr,
                                          [this](const platform::Notification& n) { captureTrackEdited(n.object); }));
            m_notifications.push_back(
                centre.addObserverForName(edited(FWTMovieTrack::SoundTrackRole), nullptr,
                                          [this](const platform::Notification& n) { soundtrackEdited(n.object); }));
            m_notifications.push_back(
                centre.addObserverForName(edited(FWTMovieTrack::CueVideoSyncRole), nullptr,
                                          [this](const platform::Notification& n) { cueVideoTrackEdited(n.object); }));
            // The frame-deletion observer is registered only for the capture track present when
            // the movie is attached.
            if (FWTCaptureTrack* capture = movie->theCaptureTrack()) {
                m_notifications.push_back(centre.addObserverForName(
                    FWTCaptureTrackDidDeleteFrames, capture,
                    [this](const platform::Notification& n) { captureTrackDidDeleteFrames(n.userInfo); }));
            }
            m_notifications.push_back(centre.addObserverForName(
                FWTMarkersDidChangeNotification, nullptr, [this](const platform::Notification& n) {
                    // Without a marker controller, marker changes from any sender are accepted;
                    // otherwise only those from this movie's controller.
                    if (m_movie && (!m_movie->markerController() || n.object == m_movie->markerController()))
                        markersDidChange();
                }));
            bindPlaybackEnabled();
        } else {
            m_soundtrackPlaybackEnabled = m_rotoscopeTrackPlaybackEnabled = false;
            m_backgroundTrackPlaybackEnabled = m_foregroundTrackPlaybackEnabled = false;
        }
    }
    updateView();
    m_palette.updateBackgroundImages(visibleRect().height());
}

// Sets the property at once from the track, then binds it so it follows the track's
// playbackEnabled. With no track the property is set false and no binding is left.
void FWTTimelineView::bindOne(const QString& property, FWTMovieTrack* track, platform::Observation& binding) {
    binding.cancel();
    if (!track) {
        setProperty(property.toLatin1().constData(), false);
        return;
    }
    setProperty(property.toLatin1().constData(), track->playbackEnabled());
    binding = platform::bind(this, property, track, QStringLiteral("playbackEnabled"));
}

// Reads m_movie without a null check; it is called only from setStopMotionMovie when a movie is
// set.
void FWTTimelineView::bindPlaybackEnabled() {
    bindOne(QStringLiteral("soundtrackPlaybackEnabled"), m_movie->firstTrackForRole(FWTMovieTrack::SoundTrackRole),
            m_soundBinding);
    bindOne(QStringLiteral("rotoscopeTrackPlaybackEnabled"),
            m_movie->firstTrackForRole(FWTMovieTrack::CueVideoSyncRole), m_rotoscopeBinding);
    bindOne(QStringLiteral("backgroundTrackPlaybackEnabled"), backgroundTrack(), m_backgroundBinding);
    bindOne(QStringLiteral("foregroundTrackPlaybackEnabled"), foregroundTrack(), m_foregroundBinding);
}

// Minimizing the timeline changes band heights, so the view recomputes its size and background
// images and repaints.
void FWTTimelineView::setTrackLabelView(FWTTrackLabelView* labels) {
    disconnect(m_labelConnection);
    m_trackLabelView = labels;
    if (labels) {
        m_labelConnection = connect(labels, &FWTTrackLabelView::minimizeTimelineHeightChanged, this, [this] {
            updateView();
            m_palette.updateBackgroundImages(visibleRect().height());
            setNeedsDisplay();
        });
    }
}

FWTTrackLabelView* FWTTimelineView::trackLabelView() const { return m_trackLabelView; }

// Timers and the animation stop before the movie is detached so none of them fires into a view
// without a movie. The final stopKVO returns at once when nothing is registered.
void FWTTimelineView::windowWillClose() {
    m_trackScrollingTimer->stop();
    if (m_trackMouseTimer)
        m_trackMouseTimer->stop();
    if (m_localPlayheadTimer)
        m_localPlayheadTimer->stop();
    m_magnificationAnimation->stop();
    disconnect(m_labelConnection);
    setStopMotionMovie(nullptr);
    stopKVO();
}

// Asks for both old and new values. Each observation lives in m_movieObservations, and clearing
// that vector ends it.
void FWTTimelineView::observeMovieKey(const QString& keyPath,
                                      std::function<void(const QVariant&, const QVariant&)> reaction) {
    m_movieObservations.push_back(platform::observe(m_movie, keyPath,
                                                    platform::ObservingOption::Old | platform::ObservingOption::New,
                                                    platform::ValueCallback(std::move(reaction))));
}

void FWTTimelineView::startKVO() {
    // The flag prevents a second registration of the same observers.
    if (m_isRegisteredForKVO || !m_movie)
        return;
    observeMovieKey(QStringLiteral("cutPoint"),
                    [this](const QVariant& o, const QVariant& n) { cutPointChanged(o.toInt(), n.toInt()); });
    observeMovieKey(QStringLiteral("frameView"),
                    [this](const QVariant& o, const QVariant& n) { frameViewChanged(o.toInt(), n.toInt()); });
    observeMovieKey(QStringLiteral("selectionStart"),
                    [this](const QVariant& o, const QVariant& n) { selectionChanged(true, o.toInt(), n.toInt()); });
    observeMovieKey(QStringLiteral("selectionEnd"),
                    [this](const QVariant& o, const QVariant& n) { selectionChanged(false, o.toInt(), n.toInt()); });
    // A frame count change alters the width and slot count, so it takes a full updateView rather
    // than just a repaint.
    observeMovieKey(QStringLiteral("frameCount"), [this](const QVariant&, const QVariant&) { updateView(); });
    for (const QString& key : {QStringLiteral("hasSoundTrack"), QStringLiteral("hasCueVideoTrack"),
                               QStringLiteral("hasBackgroundTracks"), QStringLiteral("hasForegroundTracks")}) {
        // `key` is captured by value, so each observer reports its own key.
        observeMovieKey(key, [this, key](const QVariant&, const QVariant&) { trackPresenceChanged(key); });
    }
    observeMovieKey(QStringLiteral("movieStartTimeCodeInFrames"),
                    [this](const QVariant&, const QVariant&) { setNeedsDisplay(); });
    observeMovieKey(QStringLiteral("isTimeUnitFrames"), [this](const QVariant&, const QVariant&) {
        if (m_movie)
            setIsTimeUnitFrames(m_movie->isTimeUnitFrames());
        setNeedsDisplay();
    });
    // The preview movie changes its dirty range on its render thread: only the redraw
    // request crosses, on the main thread.
    for (const QString& key :
         {QStringLiteral("theDXPreviewMovie.previewDirtyStart"), QStringLiteral("theDXPreviewMovie.previewDirtyEnd")}) {
        observeMovieKey(key, [this](const QVariant&, const QVariant&) {
            platform::dispatchMain(this, [this] { setNeedsDisplay(); });
        });
    }
    m_isRegisteredForKVO = true;
}

void FWTTimelineView::stopKVO() {
    if (!m_isRegisteredForKVO)
        return;
    m_movieObservations.clear();
    m_isRegisteredForKVO = false;
}

// --- properties ---

void FWTTimelineView::setIsTimeUnitFrames(bool frames) {
    // Equal values return early, so an unchanged value neither repaints nor emits.
    if (m_isTimeUnitFrames == frames)
        return;
    m_isTimeUnitFrames = frames;
    setNeedsDisplay();
    emit isTimeUnitFramesChanged(frames);
}

void FWTTimelineView::setSoundtrackPlaybackEnabled(bool enabled) {
    if (m_soundtrackPlaybackEnabled == enabled)
        return;
    m_soundtrackPlaybackEnabled = enabled;
    setNeedsDisplay();
    emit soundtrackPlaybackEnabledChanged(enabled);
}

void FWTTimelineView::setRotoscopeTrackPlaybackEnabled(bool enabled) {
    if (m_rotoscopeTrackPlaybackEnabled == enabled)
        return;
    m_rotoscopeTrackPlaybackEnabled = enabled;
    setNeedsDisplay();
    emit rotoscopeTrackPlaybackEnabledChanged(enabled);
}

void FWTTimelineView::setBackgroundTrackPlaybackEnabled(bool enabled) {
    if (m_backgroundTrackPlaybackEnabled == enabled)
        return;
    m_backgroundTrackPlaybackEnabled = enabled;
    setNeedsDisplay();
    emit backgroundTrackPlaybackEnabledChanged(enabled);
}

void FWTTimelineView::setForegroundTrackPlaybackEnabled(bool enabled) {
    if (m_foregroundTrackPlaybackEnabled == enabled)
        return;
    m_foregroundTrackPlaybackEnabled = enabled;
    setNeedsDisplay();
    emit foregroundTrackPlaybackEnabledChanged(enabled);
}

// --- geometry ---

bool FWTTimelineView::minimizeTimelineHeight() const {
    // Without a track label view the timeline is never minimized.
    return m_trackLabelView && m_trackLabelView->minimizeTimelineHeight();
}

// Without a movie, the track and marker flags keep their defaults.
FWTTimelineGeometry::Bands FWTTimelineView::bands() const {
    FWTTimelineGeometry::BandInputs in;
    in.width = m_contentSize.width();
    in.magnificationOn = defaults().boolForKey(FWTTimelineMagnificationDefaultsKey);
    in.zoomFactor = defaults().doubleForKey(FWTTimelineZoomFactorDefaultsKey);
    in.minimized = minimizeTimelineHeight();
    if (m_movie) {
        in.hasMarkers = !m_movie->markersArray().isEmpty();
        in.hasSoundTrack = m_movie->hasSoundTrack();
        in.hasCueVideoTrack = m_movie->hasCueVideoTrack();
        in.hasBackgroundTracks = m_movie->hasBackgroundTracks();
        in.hasForegroundTracks = m_movie->hasForegroundTracks();
    }
    return FWTTimelineGeometry::bands(in);
}

QRectF FWTTimelineView::rectForPlayhead() const {
    // Without a movie, -1 is passed as the cut point.
    return FWTTimelineGeometry::rectForPlayhead(m_slots, m_movie ? m_movie->cutPoint() : -1, rectForCaptureTrack());
}

QRectF FWTTimelineView::rectForTrack(FWTMovieTrack* track) const {
    // Without a track or a movie the rectangle is empty.
    if (!track || !m_movie)
        return {};
    return FWTTimelineGeometry::rectForTrack(m_slots, track->offset(), track->duration(), m_movie->movieFrameRate());
}

double FWTTimelineView::magnifiedOffsetForNormalOffset(double normalOffset) const {
    return FWTTimelineGeometry::magnifiedOffsetForNormalOffset(m_slots, normalOffset);
}

namespace {

// Cue-video tracks are searched before image tracks, so a video on a layer wins over an image on
// the same layer.
FWTMovieTrack* layerTrack(const FWTMovie* movie, int layerType) {
    if (!movie)
        return nullptr;
    for (uint32_t role : {uint32_t(FWTMovieTrack::CueVideoRole), uint32_t(FWTMovieTrack::ImageTrackRole)}) {
        for (FWTMovieTrack* track : movie->tracksForRole(role)) {
            if (track->trackLayerType() == layerType)
                return track;
        }
    }
    return nullptr;
}

} // namespace

FWTMovieTrack* FWTTimelineView::foregroundTrack() const { return layerTrack(m_movie, FWTMovieTrack::ForegroundLayer); }

FWTMovieTrack* FWTTimelineView::backgroundTrack() const { return layerTrack(m_movie, FWTMovieTrack::BackgroundLayer); }

double FWTTimelineView::scrollX() const { return horizontalScrollBar()->value(); }

// The scroll bar holds integers, so x is rounded: 12.5 scrolls to 13.
void FWTTimelineView::scrollToX(double x) { horizontalScrollBar()->setValue(int(std::lround(x))); }

// Clipped to the content bounds, so content narrower than the viewport gives a narrower visible
// rectangle.
QRectF FWTTimelineView::visibleRect() const {
    const QRectF bounds(QPointF(0, 0), contentSize());
    return bounds.intersected(QRectF(scrollX(), 0, viewport()->width(), frameHeight()));
}

double FWTTimelineView::frameHeight() const {
    if (m_paintHeightOverride)
        return *m_paintHeightOverride;
    // Content shorter than the viewport is measured against the viewport height, so with y flipped
    // it rests at the viewport's bottom.
    return std::max(m_contentSize.height(), double(viewport()->height()));
}

// --- slots ---

double FWTTimelineView::negativeOffset() const {
    // Starts at 0, so the result is never positive. A sound offset of −2 s with a cue offset of 1
    // s gives −2.
    double result = 0;
    if (!m_movie)
        return result;
    if (m_movie->hasSoundTrack()) {
        if (FWTMovieTrack* sound = m_movie->firstTrackForRole(FWTMovieTrack::SoundTrackRole))
            result = std::min(result, sound->offset());
    }
    if (m_movie->hasCueVideoTrack()) {
        if (FWTMovieTrack* cue = m_movie->firstTrackForRole(FWTMovieTrack::CueVideoSyncRole))
            result = std::min(result, cue->offset());
    }
    return result;
}

double FWTTimelineView::desiredWidth() const {
    FWTTimelineGeometry::WidthInputs in;
    if (!m_movie)
        return FWTTimelineGeometry::desiredWidth(in);
    in.frameRate = m_movie->movieFrameRate();
    in.frameCount = m_movie->frameCount();
    const auto add = [&](FWTMovieTrack* track) {
        if (track)
            in.tracks.push_back({track->offset(), track->duration()});
    };
    if (m_movie->hasSoundTrack())
        add(m_movie->firstTrackForRole(FWTMovieTrack::SoundTrackRole));
    if (m_movie->hasCueVideoTrack())
        add(m_movie->firstTrackForRole(FWTMovieTrack::CueVideoSyncRole));
    // Image tracks last as long as the movie: only video tracks reach beyond it.
    if (m_movie->hasForegroundTracks()) {
        FWTMovieTrack* track = foregroundTrack();
        if (track && track->trackRole() == FWTMovieTrack::CueVideoRole)
            add(track);
    }
    if (m_movie->hasBackgroundTracks()) {
        FWTMovieTrack* track = backgroundTrack();
        if (track && track->trackRole() == FWTMovieTrack::CueVideoRole)
            add(track);
    }
    const QVariantList markers = m_movie->markersArray();
    if (!markers.isEmpty())
        in.lastMarkerEnd = markers.last().toMap().value(FWTMarkerFrameEndKey).toInt();
    return FWTTimelineGeometry::desiredWidth(in);
}

void FWTTimelineView::initializeFrames() {
    const double fps = m_movie ? m_movie->movieFrameRate() : 0;
    m_slots.setOriginIndex(FWTTimelineGeometry::originIndexFor(negativeOffset(), fps, m_slots.originIndex()));
    m_slots.setCount(m_movie ? int(m_movie->frameCount()) : 0);
    // This first layout uses a magnification factor of 0.
    m_slots.relayout(m_lastMouseMovedPoint.x(), 0);
    updateView();
}

void FWTTimelineView::updateView() {
    // The guard stops re-entry from calls this update itself triggers, and it skips all work while
    // the window is closing.
    if (m_isUpdatingView || (m_isClosing && m_isClosing()))
        return;
    m_isUpdatingView = true;
    const double fps = m_movie ? m_movie->movieFrameRate() : 0;
    // Negative track offsets push the origin slot right, so time before the first frame gets slots
    // of its own.
    const int origin = FWTTimelineGeometry::originIndexFor(negativeOffset(), fps, m_slots.originIndex());
    m_slots.setOriginIndex(origin);
    const double width = FWTTimelineGeometry::viewWidth(desiredWidth(), origin, viewport()->width());
    m_slots.setCount(FWTTimelineGeometry::slotCountForWidth(width, origin));
    // Keep the last layout's magnification on the resized row.
    m_slots.relayout(m_lastMouseMovedPoint.x(), effectiveMagnificationFactor(), m_isDraggingFrames,
                     m_movie ? m_movie->cutPoint() + origin : 0);

    m_contentSize.setWidth(width);
    // The content height reaches 5 points above the top of the foreground band.
    const double needed = FWTTimelineGeometry::topOf(bands().foreground) + 5;
    // A horizontal scroll bar takes room below the viewport when the content is wider.
    const double allowance = width > viewport()->width() ? horizontalScrollBar()->sizeHint().height() : 0;
    const double withScroller = needed + allowance;
    // m_adjustHeight is asked only when the height differs by more than half a point, so a resize
    // that lands within rounding does not ask again.
    if (m_adjustHeight && std::abs(height() - withScroller) > 0.5)
        m_adjustHeight(withScroller);
    m_contentSize.setHeight(needed);
    updateScrollBar();
    m_isUpdatingView = false;
    setNeedsDisplay();
    emit rowsChanged();
}

void FWTTimelineView::updateScrollBar() {
    QScrollBar* bar = horizontalScrollBar();
    // Width 1200.3 in an 800-pixel viewport gives ceil 1201 − 800 = 401. Content narrower than the
    // viewport gives 0.
    const int maximum = std::max(0, int(std::ceil(m_contentSize.width())) - viewport()->width());
    bar->setRange(0, maximum);
    bar->setPageStep(viewport()->width());
}

double FWTTimelineView::effectiveMagnificationFactor() const {
    // The factor is 0 while suppressed or when magnification is off in the defaults.
    if (m_isSuppressingMagnification || !defaults().boolForKey(FWTTimelineMagnificationDefaultsKey))
        return 0;
    return m_magnificationFactor;
}

void FWTTimelineView::relayoutFrames(QPointF p) {
    // The cut point is shifted by the origin index so that it counts in slot indexes.
    m_slots.relayout(p.x(), effectiveMagnificationFactor(), m_isDraggingFrames,
                     m_movie ? m_movie->cutPoint() + m_slots.originIndex() : 0);
}

void FWTTimelineView::validateMagnificationFactor() {
    const double z = defaults().doubleForKey(FWTTimelineZoomFactorDefaultsKey);
    const double v = m_magnificationAnimation->currentValue().toDouble();
    // Growing gives v·z and shrinking gives z − v·z. With zoom 2 and progress 0.25, that is 0.5
    // while magnifying and 1.5 while shrinking.
    m_magnificationFactor = m_isMagnifying ? v * z : z - v * z;
}

void FWTTimelineView::updateAnimation() {
    validateMagnificationFactor();
    relayoutFrames(m_lastMouseMovedPoint);
    setNeedsDisplay();
}

void FWTTimelineView::setMagnifying(bool magnifying) {
    m_isMagnifying = magnifying;
    QVariantAnimation* a = m_magnificationAnimation;
    if (a->state() == QAbstractAnimation::Running) {
        // Turn round at the current size: the symmetric curve gives the same value at 1 − p.
        const int elapsed = a->currentTime();
        a->stop();
        a->setCurrentTime(a->duration() - elapsed);
        a->start();
        a->setCurrentTime(a->duration() - elapsed);
    } else {
        a->start();
    }
}

void FWTTimelineView::setIsSuppressingMagnification(bool suppressing) {
    if (m_isSuppressingMagnification == suppressing)
        return;
    m_isSuppressingMagnification = suppressing;
    relayoutFrames(m_lastMouseMovedPoint);
    setNeedsDisplay();
}

void FWTTimelineView::scrollToPlayhead() {
    // Nothing scrolls while frames are dragged, without a movie, or with an empty row.
    if (m_isDraggingFrames || !m_movie || m_slots.count() == 0)
        return;
    const int c = m_movie->cutPoint();
    const int o = m_slots.originIndex();
    // The slot before the cut point has to exist; a negative cut point is ignored.
    if (c < 0 || o + c - 1 > m_slots.lastIndex())
        return;
    const double x = m_slots.rect(c == 0 ? o : o + c - 1).x();
    const QRectF visible = visibleRect();
    // The cut point comes to rest a third of the width from the left edge.
    if (x < visible.x() + 50)
        scrollToX(x - visible.width() / 3);
    else if (x > visible.right() - 50)
        scrollToX(x + 2 * visible.width() / 3 - visible.width());
}

std::pair<int, int> FWTTimelineView::rangeOfVisibleFrames() const {
    const QRectF visible = visibleRect();
    // Returns the first index and the count; when no slot lies in view, it returns {0, 0}.
    const auto [first, last] = m_slots.indexesBetween(visible.left(), visible.right());
    if (first > last)
        return {0, 0};
    return {first, last - first + 1};
}

// The view counts as scrolling while the rest-detection timer runs.
bool FWTTimelineView::isScrolling() const { return m_trackScrollingTimer->isActive(); }

bool FWTTimelineView::isKeyWindow() const {
    // When set, the override replaces the window's active state.
    if (m_keyWindowOverride)
        return *m_keyWindowOverride;
    return isActiveWindow();
}

// --- repainting ---

QRectF FWTTimelineView::toViewport(const QRectF& rect) const {
    // Flips y against frameHeight: with a height of 100, a rect at y 10 with height 20 lands at
    // viewport y 70.
    return QRectF(rect.x() - scrollX(), frameHeight() - rect.y() - rect.height(), rect.width(), rect.height());
}

void FWTTimelineView::setNeedsDisplayInRect(const QRectF& rect) {
    // Listeners get the content rectangle; the viewport gets the matching device area.
    emit displayRequested(rect);
    viewport()->update(toViewport(rect).toAlignedRect());
}

void FWTTimelineView::setNeedsDisplay() {
    const QRectF all(QPointF(0, 0), contentSize());
    emit displayRequested(all);
    viewport()->update();
}

void FWTTimelineView::paintEvent(QPaintEvent* event) {
    // The first painting with a movie looks whether the pointer is already over the strip.
    if (m_checkForMouseInside && m_movie) {
        m_checkForMouseInside = false;
        const QPointF p = pointerLocation();
        if (trackingRect().contains(p))
            mouseEnteredAtPoint(p);
    }
    QPainter painter(viewport());
    const QRectF r = event->rect();
    // Back to content points, y upwards.
    const QRectF dirty(r.x() + scrollX(), frameHeight() - r.y() - r.height(), r.width(), r.height());
    drawRect(painter, dirty);
}

void FWTTimelineView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateView();
    m_palette.updateBackgroundImages(visibleRect().height());
}

// The deltas are ignored and the whole viewport repaints, since every drawing step reads scrollX
// itself.
void FWTTimelineView::scrollContentsBy(int, int) {
    contentViewBoundsDidChange();
    viewport()->update();
}

void FWTTimelineView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    switch (event->type()) {
    case QEvent::ActivationChange: {
        // Bands of a window in the background are pale; a window coming forward under the
        // pointer magnifies at once.
        const QPointF p = pointerLocation();
        // The pointer check runs only when the window becomes active with a movie.
        if (isActiveWindow() && m_movie && trackingRect().contains(p))
            mouseEnteredAtPoint(p);
        setNeedsDisplay();
        break;
    }
    case QEvent::PaletteChange:
        // A palette change rebuilds the frame gradients and images from the widget's palette.
        m_palette.updateFrameGradientsAndImages(QWidget::palette());
        setNeedsDisplay();
        break;
    default:
        break;
    }
}

bool FWTTimelineView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // Converts the help position to content coordinates, in which the marker tooltip
        // rectangles are kept. The first rectangle that contains it wins.
        const QPoint local = viewport()->mapFrom(this, help->pos());
        const QPointF p(local.x() + scrollX(), frameHeight() - local.y());
        for (const auto& [rect, text] : m_markerToolTips) {
            if (rect.contains(p)) {
                QToolTip::showText(help->globalPos(), text, this);
                return true;
            }
        }
        // With no marker under the pointer, any tooltip is hidden and the event is still consumed.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

// Scrolling: thumbnails are not requested and labels not drawn until the position rests.
void FWTTimelineView::contentViewBoundsDidChange() {
    // Only the first scroll step starts the timer and records the position; later steps while it
    // runs are ignored.
    if (m_trackScrollingTimer->isActive())
        return;
    m_lastContentViewX = scrollX();
    m_trackScrollingTimer->start();
}

void FWTTimelineView::trackScrollingTimerFired() {
    // The timer stops once the position has not changed over a 100 ms interval. The full repaint
    // that follows brings back the thumbnails and labels that were held back during scrolling.
    if (scrollX() == m_lastContentViewX) {
        m_trackScrollingTimer->stop();
        setNeedsDisplay();
    }
    m_lastContentViewX = scrollX();
}
