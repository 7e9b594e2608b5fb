#pragma once
// The editing strip at the bottom of a document window. From bottom to top it shows the
// marker band, the ruler, the frames of the capture track as small cells, and one band each
// for the sound, cue-video (rotoscope), background and foreground tracks, with the cut point
// as a line and a playhead handle. Under the pointer the cells grow (magnification) so that
// their thumbnails and numbers become readable.
//
// A viewport-based scroll area: no widget is as wide as the movie. The content has the width
// the movie needs and is painted through a viewport at the horizontal scroll position, so
// painting costs in proportion to what shows. Geometry lives in FWTTimelineGeometry and
// FWTTimelineSlots, in the content's unflipped points (y upwards from the bottom edge); the
// painting maps it onto the viewport.
//
// The view never edits its picture of the movie: it observes the movie, its tracks, the
// markers, the user defaults "TimelineMagnification" and "TimelineZoomFactor" and the label
// column, and repaints as little as each change needs. Main thread only; the preview movie's
// dirty range may change on its render thread, and its redraw is handed to the main thread.
#include "FWTDocumentWindow.h"
#include "FWTPlaybackParts.h"
#include "FWTTimelineGeometry.h"
#include "FWTTimelinePalette.h"
#include "FWTTimelineSlots.h"

#include "Observation.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DXImage;
#include "FWTMovie.h"
class FWTMovieTrack;
class FWTSoundTrack;
class FWTTrackLabelView;
class FWTVideoTrack;
class QTimer;
class QMenu;
class QMimeData;
class QVariantAnimation;

// The drag type of a frame selection: an XML property list {"FileURL", "SelectionStart",
// "SelectionEnd"} naming the source document and its selected frames.
inline const QString FWTFrameSelectionPboardType = QStringLiteral("DXFrameSelectionPboardType");
inline const QString FWTFrameSelectionMimeType = QStringLiteral("application/x-dxframeselection");

// The user defaults the timeline follows.
inline const QString FWTTimelineMagnificationDefaultsKey = QStringLiteral("TimelineMagnification");
inline const QString FWTTimelineZoomFactorDefaultsKey = QStringLiteral("TimelineZoomFactor");

class FWTTimelineView : public QAbstractScrollArea, public FWTTimelineViewInterface, public FWTMouseMovedEventsView {
    Q_OBJECT
    Q_PROPERTY(bool isTimeUnitFrames READ isTimeUnitFrames WRITE setIsTimeUnitFrames NOTIFY isTimeUnitFramesChanged)
    Q_PROPERTY(bool soundtrackPlaybackEnabled READ soundtrackPlaybackEnabled WRITE setSoundtrackPlaybackEnabled NOTIFY
                   soundtrackPlaybackEnabledChanged)
    Q_PROPERTY(bool rotoscopeTrackPlaybackEnabled READ rotoscopeTrackPlaybackEnabled WRITE
                   setRotoscopeTrackPlaybackEnabled NOTIFY rotoscopeTrackPlaybackEnabledChanged)
    Q_PROPERTY(bool backgroundTrackPlaybackEnabled READ backgroundTrackPlaybackEnabled WRITE
                   setBackgroundTrackPlaybackEnabled NOTIFY backgroundTrackPlaybackEnabledChanged)
    Q_PROPERTY(bool foregroundTrackPlaybackEnabled READ foregroundTrackPlaybackEnabled WRITE
                   setForegroundTrackPlaybackEnabled NOTIFY foregroundTrackPlaybackEnabledChanged)

public:
    explicit FWTTimelineView(QWidget* parent = nullptr);
    ~FWTTimelineView() override;

    // --- connection ---
    FWTMovie* stopMotionMovie() const { return m_movie; }
    QWidget* widget() override { return this; }
    // Connects a movie (observations on, layout rebuilt) or, with null, disconnects. The same
    // movie again only refreshes the layout.
    void setStopMotionMovie(FWTMovie* movie) override;
    // The label column whose minimised state selects the low band heights (not owned).
    void setTrackLabelView(FWTTrackLabelView* labels);
    FWTTrackLabelView* trackLabelView() const;
    // The window's side: asked to make room for a new timeline height (the view's height plus
    // the horizontal scroll bar's when it shows), and asked whether it is closing (no layout then).
    void setAdjustHeightHandler(std::function<void(double)> handler) { m_adjustHeight = std::move(handler); }
    void setIsClosingQuery(std::function<bool()> query) { m_isClosing = std::move(query); }
    // The window closes: timers stop, the movie is disconnected.
    void windowWillClose();

    // --- properties ---
    bool isTimeUnitFrames() const { return m_isTimeUnitFrames; }
    void setIsTimeUnitFrames(bool frames);
    bool soundtrackPlaybackEnabled() const { return m_soundtrackPlaybackEnabled; }
    void setSoundtrackPlaybackEnabled(bool enabled);
    bool rotoscopeTrackPlaybackEnabled() const { return m_rotoscopeTrackPlaybackEnabled; }
    void setRotoscopeTrackPlaybackEnabled(bool enabled);
    bool backgroundTrackPlaybackEnabled() const { return m_backgroundTrackPlaybackEnabled; }
    void setBackgroundTrackPlaybackEnabled(bool enabled);
    bool foregroundTrackPlaybackEnabled() const { return m_foregroundTrackPlaybackEnabled; }
    void setForegroundTrackPlaybackEnabled(bool enabled);

    // --- geometry (content points, y upwards) ---
    FWTTimelineGeometry::Bands bands() const;
    QRectF rectForMarkers() const { return bands().markers; }
    QRectF rectForRuler() const { return bands().ruler; }
    QRectF rectForCaptureTrack() const { return bands().capture; }
    QRectF rectForSoundTrack() const { return bands().sound; }
    QRectF rectForCueVideoTrack() const { return bands().cueVideo; }
    QRectF rectForBackgroundTrack() const { return bands().background; }
    QRectF rectForForegroundTrack() const { return bands().foreground; }
    QRectF rectForPlayhead() const;
    QRectF rectForTrack(FWTMovieTrack* track) const;
    double magnifiedOffsetForNormalOffset(double normalOffset) const;
    // The first track of roles 2 then 7 in the foreground (layer type 2) or background (1).
    FWTMovieTrack* foregroundTrack() const;
    FWTMovieTrack* backgroundTrack() const;
    bool minimizeTimelineHeight() const;

    // The content's size (the scroll area shows part of its width; it is at least as high as
    // the viewport, whose height changes when the scroll bar comes or goes) and the part
    // that shows.
    QSizeF contentSize() const { return QSizeF(m_contentSize.width(), frameHeight()); }
    QRectF visibleRect() const;
    // The horizontal scroll position (content x at the viewport's left edge).
    double scrollX() const;
    void scrollToX(double x);

    // --- slots and magnification ---
    const FWTTimelineSlots& frameSlots() const { return m_slots; }
    int originIndex() const { return m_slots.originIndex(); }
    double negativeOffset() const;
    double desiredWidth() const;
    // Rebuilds the slot row for the connected movie, then updateView.
    void initializeFrames();
    // Sizes the slot row and the content to the movie, asks the window for the height.
    void updateView() override;
    // Lays the slots out for a pointer at p (content coordinates).
    void relayoutFrames(QPointF p);
    // The factor in effect (animated), and the one the layout uses (0 while suppressed or off).
    double magnificationFactor() const { return m_magnificationFactor; }
    double effectiveMagnificationFactor() const;
    void validateMagnificationFactor();
    // Each animation step: factor, relayout at the last pointer, full redraw.
    void updateAnimation();
    // Grows (pointer inside) or shrinks the magnification over 0.5 s; a running animation
    // turns round from its current size.
    void setMagnifying(bool magnifying);
    bool isMagnifying() const { return m_isMagnifying; }
    QVariantAnimation* magnificationAnimation() const { return m_magnificationAnimation; }
    bool isSuppressingMagnification() const { return m_isSuppressingMagnification; }
    void setIsSuppressingMagnification(bool suppressing);
    QPointF lastMouseMovedPoint() const { return m_lastMouseMovedPoint; }
    void setLastMouseMovedPoint(QPointF p) { m_lastMouseMovedPoint = p; }
    // Keeps the cut point in view (a third of the width from the left when it had to move).
    void scrollToPlayhead();
    // The slots that meet the visible part: location and count.
    std::pair<int, int> rangeOfVisibleFrames() const;

    // --- interaction state drawn by the view ---
    bool isDraggingFrames() const { return m_isDraggingFrames; }
    void setIsDraggingFrames(bool dragging) { m_isDraggingFrames = dragging; }
    void setIsDraggingSoundtrack(bool dragging) { m_isDraggingSoundtrack = dragging; }
    void setIsDraggingRotoscopeTrack(bool dragging) { m_isDraggingRotoscopeTrack = dragging; }
    void setIsMouseDownInPlayhead(bool down) { m_isMouseDownInPlayhead = down; }
    int indexOfSelectedMarker() const { return m_indexOfSelectedMarker; }
    int markerSelection() const { return m_markerSelection; }
    void setSelectedMarker(int index, int selection) {
        m_indexOfSelectedMarker = index;
        m_markerSelection = selection;
    }
    // True while the user scrolls (thumbnails are then not requested, labels not drawn).
    bool isScrolling() const;
    // The window is the active one (bands are pale otherwise). Tests may pin it.
    bool isKeyWindow() const;
    void setKeyWindowOverride(std::optional<bool> key) { m_keyWindowOverride = key; }

    // --- painting ---
    // Paints the content under `dirtyRect` (content points, y upwards) with a painter whose
    // coordinates are the viewport's (the scroll position is applied here).
    void drawRect(QPainter& painter, const QRectF& dirtyRect);
    // Marks part of the content (y upwards) or all of it for repainting.
    void setNeedsDisplayInRect(const QRectF& rect);
    void setNeedsDisplay();
    // The marker tool tips of the last painting: span and description.
    const std::vector<std::pair<QRectF, QString>>& markerToolTips() const { return m_markerToolTips; }
    FWTTimelinePalette& palette() { return m_palette; }

    // --- what the view needs of its window (set by the window's factory; tests set fakes) ---
    struct WindowHooks {
        // The document's file location (empty without one).
        std::function<QUrl()> documentUrl;
        // The movie of the open document at that location, or null.
        std::function<FWTMovie*(const QUrl&)> movieForDocumentUrl;
        // Imports picture files as frames at the cut point, then calls `done`.
        std::function<void(const QStringList&, std::function<void()> done)> importFiles;
        // The compositor hides its live picture while frames are dragged.
        std::function<void(bool)> setPreviewHidden;
        // Shows a context menu at a screen point (the default pops it up and waits).
        std::function<void(QMenu*, QPoint)> popUpContextMenu;
        // Runs an outgoing drag; answers the drop's action (the default is QDrag::exec).
        std::function<Qt::DropAction(QMimeData*, const QImage&, QPoint hotSpot)> runDrag;
    };
    WindowHooks& windowHooks() { return m_hooks; }

    // --- hit testing (content points, y upwards) ---
    // Without `dragging` the slot number under p (or −1), `inset` receiving the seconds of the
    // slot right of p; with `dragging` the nearest boundary. `captured` searches the slots up to
    // one past the last frame, with fall-backs left of the first and right of the last.
    int indexOfFrameAtPoint(QPointF p, bool dragging, bool captured, double* inset = nullptr) const;
    bool isPointInFrameAtIndex(QPointF p, int slotNumber) const;
    // The marker under p in the marker strip (its index in the movie's list in *index).
    QVariantMap hitMarker(QPointF p, int* index = nullptr) const;
    // Seconds of movie time under p (0 without a boundary).
    double movieTimeAtMouseLocation(QPointF p) const;
    // Keeps p at least 80 points inside the visible part while a button is held.
    void autoscrollToPoint(QPointF p);
    // Content point (y upwards) of a viewport position, and back.
    QPointF contentPoint(QPointF viewportPosition) const;
    QPointF viewportPoint(QPointF contentPoint) const;

    // --- the pointer over the strip ---
    void mouseEnteredAtPoint(QPointF p);
    void mouseMovedToPoint(QPointF p);
    // The pointer left (or the watchdog found it outside): magnification shrinks.
    void mouseExitedAtPoint(QPointF p);
    bool isTrackingMouse() const { return m_isTrackingMouse; }
    // The area in which the pointer counts as over the timeline: the visible part above the
    // marker band.
    QRectF trackingRect() const;
    // One watchdog tick: tracking ends when the pointer is outside.
    void trackMouseTimer();
    // The edge auto-scroll while hovering near an edge; one tick.
    void trackAutoScrolling();
    void customAutoScroll(QPointF p);
    double autoScrollFactor() const { return m_autoScrollFactor; }
    // Where the pointer is (tests place it).
    void setPointerLocationSource(std::function<QPointF()> source) { m_pointerLocation = std::move(source); }
    QPointF pointerLocation() const;

    // --- presses and drags (content points) ---
    void mouseDownAt(QPointF p, Qt::KeyboardModifiers modifiers, int clickCount);
    void mouseDraggedTo(QPointF p, Qt::KeyboardModifiers modifiers);
    void mouseUpAt(QPointF p);
    void rightMouseDownAt(QPointF p, Qt::KeyboardModifiers modifiers);
    // Option (Alt) turns magnification off while it is held.
    void modifiersChanged(Qt::KeyboardModifiers modifiers);
    bool isMouseDownInPlayhead() const { return m_isMouseDownInPlayhead; }
    bool isDraggingSoundtrack() const { return m_isDraggingSoundtrack; }
    bool isDraggingRotoscopeTrack() const { return m_isDraggingRotoscopeTrack; }
    // The cursor zones over the tracks.
    enum class TrackCursor { None, ClosedHand, SoundPlayback, Playback, ContextMenu };
    TrackCursor cursorAt(QPointF p, Qt::KeyboardModifiers modifiers) const;

    // --- frame drag and drop ---
    // The property list of the current selection (empty without a file location).
    QVariantMap frameSelectionPropertyList() const;
    static QByteArray encodeFrameSelection(const QVariantMap& plist);
    static QVariantMap decodeFrameSelection(const QByteArray& data);
    QImage framesDragImage() const;
    // What a drop of `data` offering `possible` actions would do here; performs it with `perform`.
    Qt::DropAction dropActionFor(const QMimeData* data, Qt::DropActions possible, bool fromThisProcess) const;
    bool performDrop(const QMimeData* data, Qt::DropActions possible, bool fromThisProcess);

    // FWTMouseMovedEventsView: the window's mouse moves and modifier changes while tracking.
    void mouseMoved(QMouseEvent* event) override;
    void flagsChanged(QKeyEvent* event) override;

    // --- keys and menu items ---
    // Takes the left and right arrows (frame steps; Shift extends the selection, Alt moves by
    // one second); false for every other key.
    bool processKeyDownEvent(QKeyEvent* event) override;
    // 4501 (add a marker) only where no marker is, 4502 and 4503 (edit, remove) only where
    // one is: at the frame before the cut point; every other item enabled.
    bool validateMenuItem(platform::MenuItem* item) override;
    // The first visible marker covering the frame of slot number n, or an empty map.
    QVariantMap hitMarkerAtFrame(int slotNumber) const;

    // --- reactions to the model ---
    void thumbnailRendered(QObject* track, int index);
    void captureTrackEdited(QObject* track);
    void soundtrackEdited(QObject* track);
    void cueVideoTrackEdited(QObject* track);
    void markersDidChange();

    // The window gives the timeline the height it asks for, also when the timeline sits in
    // a resizing container: no minimum of its own.
    QSize minimumSizeHint() const override { return QSize(0, 0); }

signals:
    void isTimeUnitFramesChanged(bool frames);
    void soundtrackPlaybackEnabledChanged(bool enabled);
    void rotoscopeTrackPlaybackEnabledChanged(bool enabled);
    void backgroundTrackPlaybackEnabledChanged(bool enabled);
    void foregroundTrackPlaybackEnabledChanged(bool enabled);
    // Every repaint request, in content points (y upwards): a band or the whole content.
    void displayRequested(const QRectF& rect);
    // The rows moved (band heights, markers): the label column follows.
    void rowsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class FWTTimelineViewPainting;

    void startKVO();
    void stopKVO();
    void observeMovieKey(const QString& keyPath, std::function<void(const QVariant&, const QVariant&)> reaction);
    void bindPlaybackEnabled();
    void bindOne(const QString& property, FWTMovieTrack* track, platform::Observation& binding);
    void userDefaultChanged(const QString& key);
    void selectionChanged(bool isStart, int oldValue, int newValue);
    void cutPointChanged(int oldValue, int newValue);
    void frameViewChanged(int oldValue, int newValue);
    void trackPresenceChanged(const QString& key);
    void captureTrackDidDeleteFrames(const QVariantMap& userInfo);
    void layoutChanged();
    void contentViewBoundsDidChange();
    void trackScrollingTimerFired();
    void updateScrollBar();
    double bandWidthForRedraw() const;
    void redrawBandAround(double centreX, double width);
    void redrawBandBetween(double x0, double x1);
    double frameHeight() const;
    QRectF toViewport(const QRectF& rect) const;

    // Painting (FWTTimelineViewPainting.cpp and FWTTimelineTrackBands.cpp).
    void drawBackground(QPainter& p, const QRectF& dirty);
    void drawRulerRect(QPainter& p, const QRectF& dirty);
    void drawFrameColumns(QPainter& p);
    void drawFramesInRect(QPainter& p, const QRectF& dirty);
    void drawFrameWithNumber(QPainter& p, int number, const QRectF& rect, const std::shared_ptr<DXImage>& thumbnail,
                             bool placeholder, bool selected, bool dirty, bool dragging);
    void drawMarkersInRect(QPainter& p, const QRectF& dirty);
    void drawCutPoint(QPainter& p);
    void drawSoundTrackInRect(QPainter& p, const QRectF& dirty);
    void drawCueVideoTrackInRect(QPainter& p, const QRectF& dirty);
    void drawTrack(QPainter& p, FWTMovieTrack* track, const QRectF& band, const QRectF& dirty, QColor begin, QColor end,
                   QColor wave);
    void drawTrackBar(QPainter& p, const QRectF& trackRect, const QRectF& dirty, QColor begin, QColor end,
                      bool splitAtFirstFrame);
    void drawSoundwaveForTrack(QPainter& p, FWTSoundTrack* sound, FWTMovieTrack* parent, const QRectF& rect,
                               const QRectF& dirty);
    void drawThumbnailsForTrack(QPainter& p, FWTVideoTrack* track, const QRectF& trackRect, const QRectF& dirty,
                                bool continuous);
    void drawTrackLabel(QPainter& p, const QString& text, const QRectF& trackRect, const QRectF& dirty);
    QRectF trackRectFor(FWTMovieTrack* track, const QRectF& band) const;

    QPointer<FWTMovie> m_movie;
    QPointer<FWTTrackLabelView> m_trackLabelView;
    std::function<void(double)> m_adjustHeight;
    std::function<bool()> m_isClosing;
    FWTTimelinePalette m_palette;
    FWTTimelineSlots m_slots;
    // Width, and the height the bands need.
    QSizeF m_contentSize;
    // Painting into a picture of its own (the drag image) uses that picture's height.
    std::optional<double> m_paintHeightOverride;

    bool m_isTimeUnitFrames = false;
    bool m_soundtrackPlaybackEnabled = false;
    bool m_rotoscopeTrackPlaybackEnabled = false;
    bool m_backgroundTrackPlaybackEnabled = false;
    bool m_foregroundTrackPlaybackEnabled = false;

    bool m_isDraggingFrames = false;
    bool m_isDraggingSoundtrack = false;
    bool m_isDraggingRotoscopeTrack = false;
    bool m_isMouseDownInPlayhead = false;
    bool m_isMagnifying = false;
    bool m_checkForMouseInside = true;
    bool m_isSuppressingMagnification = false;
    bool m_isUpdatingView = false;
    double m_magnificationFactor = 0;
    QVariantAnimation* m_magnificationAnimation = nullptr;
    QPointF m_lastMouseMovedPoint;
    int m_indexOfSelectedMarker = -1;
    int m_markerSelection = 0;
    std::optional<bool> m_keyWindowOverride;
    std::vector<std::pair<QRectF, QString>> m_markerToolTips;

    // Gestures.
    enum class Gesture { None, FramePress, Playhead, MarkerHandle, MarkerBody, TrackPlayback, TrackSlide };
    void beginFramePress(QPointF p, int slotNumber);
    void runFrameDrag(QPointF p);
    void beginMarkerGesture(const QVariantMap& marker, int index, QPointF p);
    void dragMarker(QPointF q);
    void beginTrackGesture(FWTMovieTrack* track, QPointF p, Qt::KeyboardModifiers modifiers, bool allowDrag);
    void dragTrack(QPointF q);
    void endGesture();
    void setMarkerValues(int start, int end);
    void redrawDuringPlayback();
    void updateCursor(QPointF p, Qt::KeyboardModifiers modifiers);
    void popUpMenu(QMenu* menu, QPointF p);
    QMenu* markerMenu(const QVariantMap& marker, int frame);
    QMenu* trackMenu(FWTMovieTrack* track);
    bool sameDocument(const QVariantMap& plist) const;
    QRectF trackHitRect(FWTMovieTrack* track, const QRectF& row) const;
    void redrawPointerBands(double oldX, double newX);

    Gesture m_gesture = Gesture::None;
    QPointF m_gestureStart;
    QPointF m_gestureLast;
    int m_pressSlotNumber = -1;
    int m_markerKeyStart = 0; // the values at the press
    int m_markerKeyEnd = 0;
    int m_markerLower = 0;
    int m_markerUpper = -1; // −1: no upper limit
    int m_markerAnchor = 0;
    int m_rememberedFrame = 0;
    bool m_undoPointMade = false;
    QPointer<FWTMovieTrack> m_gestureTrack;
    double m_grabTime = 0;
    bool m_slideStarted = false;
    QTimer* m_localPlayheadTimer = nullptr;
    QTimer* m_trackMouseTimer = nullptr;
    QPointF m_lastMouseDownPoint;
    bool m_isTrackingMouse = false;
    double m_autoScrollFactor = 0;
    bool m_autoScrollScheduled = false;
    std::function<QPointF()> m_pointerLocation;
    WindowHooks m_hooks;

    QTimer* m_trackScrollingTimer = nullptr;
    double m_lastContentViewX = 0;

    bool m_isRegisteredForKVO = false;
    std::vector<platform::Observation> m_movieObservations;
    std::vector<platform::Observation> m_notifications;
    platform::Observation m_soundBinding, m_rotoscopeBinding, m_backgroundBinding, m_foregroundBinding;
    QMetaObject::Connection m_defaultsConnection;
    QMetaObject::Connection m_labelConnection;
};
