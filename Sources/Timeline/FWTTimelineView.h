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
#include "FWTPlaybackParts.h"
#include "FWTTimelineGeometry.h"
#include "FWTTimelinePalette.h"
#include "FWTTimelineSlots.h"

#include "Observation.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QString>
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
class QVariantAnimation;

// The user defaults the timeline follows.
inline const QString FWTTimelineMagnificationDefaultsKey = QStringLiteral("TimelineMagnification");
inline const QString FWTTimelineZoomFactorDefaultsKey = QStringLiteral("TimelineZoomFactor");

class FWTTimelineView : public QAbstractScrollArea, public FWTTimelineViewInterface {
    Q_OBJECT
    Q_PROPERTY(bool isTimeUnitFrames READ isTimeUnitFrames WRITE setIsTimeUnitFrames NOTIFY isTimeUnitFramesChanged)
    Q_PROPERTY(bool soundtrackPlaybackEnabled READ soundtrackPlaybackEnabled WRITE setSoundtrackPlaybackEnabled
                   NOTIFY soundtrackPlaybackEnabledChanged)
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

    // The content's size (the scroll area shows part of its width) and the part that shows.
    QSizeF contentSize() const { return m_contentSize; }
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
    void setSelectedMarker(int index, int selection)
    {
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
    double frameHeight() const { return m_contentSize.height(); }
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
    void drawTrack(QPainter& p, FWTMovieTrack* track, const QRectF& band, const QRectF& dirty, QColor begin,
                   QColor end, QColor wave);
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
    QSizeF m_contentSize;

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
    bool m_isSuppressingMagnification = false;
    bool m_isUpdatingView = false;
    double m_magnificationFactor = 0;
    QVariantAnimation* m_magnificationAnimation = nullptr;
    QPointF m_lastMouseMovedPoint;
    int m_indexOfSelectedMarker = -1;
    int m_markerSelection = 0;
    std::optional<bool> m_keyWindowOverride;
    std::vector<std::pair<QRectF, QString>> m_markerToolTips;

    QTimer* m_trackScrollingTimer = nullptr;
    double m_lastContentViewX = 0;

    bool m_isRegisteredForKVO = false;
    std::vector<platform::Observation> m_movieObservations;
    std::vector<platform::Observation> m_notifications;
    platform::Observation m_soundBinding, m_rotoscopeBinding, m_backgroundBinding, m_foregroundBinding;
    QMetaObject::Connection m_defaultsConnection;
    QMetaObject::Connection m_labelConnection;
};
