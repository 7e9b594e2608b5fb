// What the pointer does on the timeline: hit testing (slots, boundaries, markers, tracks),
// the click zones, the cut-point handle drag, marker and track gestures, context menus,
// modifier keys and the cursors over the tracks. Gestures are states driven by the press,
// move and release events; each makes at most one undo point, and only once it changes
// something.
#include "FWTTimelineView.h"

#include "FWTMarkerController.h"
#include "FWTMovie.h"
#include "FWTMovieConstants.h"
#include "FWTMovieTrack.h"
#include "FWTSoundTrack.h"

#include "DXNamedImage.h"
#include "Menu.h"
#include "MenuItem.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>

// --- hit testing ---

int FWTTimelineView::indexOfFrameAtPoint(QPointF p, bool dragging, bool captured, double* inset) const {
    // Finds the slot under the x of p and returns an index for it, or -1. When not dragging, a hit
    // in slot i returns i + 1. When dragging, it returns a boundary: the right half of slot i and
    // the left half of slot i + 1 both give i + 1. With captured set, only the movie's frame slots
    // past the origin are searched. There are also fallbacks for points left of or right of those
    // slots.
    const int o = m_slots.originIndex();
    const int frameCount = m_movie ? int(m_movie->frameCount()) : 0;
    int n = captured ? frameCount + o + 1 : m_slots.count();
    n = std::min(n, m_slots.count());
    if (n <= 0)
        return -1;
    const double x = p.x();
    // The scan starts near x / 8 slots minus 25 past the origin, clamped into range, and covers at
    // most 40 slots. For example, x = 800 with origin 2 starts at slot 77. A slot outside that
    // window is not found.
    const int start = std::clamp(int(0.125 * x - 25) + o, 0, n - 1);
    const int end = std::min(start + 40, n - 1);
    for (int i = start; i < end; ++i) {
        const QRectF r = m_slots.rect(i);
        if (!dragging) {
            if (r.x() <= x && x <= r.right()) {
                // The inset is the part of the slot right of x, as a time. For a slot 10 wide with
                // x 3 points from its left edge, 0.7 of a frame remains; at 10 fps the inset is
                // 0.07 s.
                if (inset && m_movie && m_movie->movieFrameRate() > 0)
                    *inset = ((r.right() - x) / r.width()) * (1.0 / m_movie->movieFrameRate());
                return i + 1;
            }
            continue;
        }
        // In drag mode the midpoints of the slots split them into boundary zones. The last
        // searched slot's own right edge closes its zone when no next slot is in range.
        const double mid = r.x() + 0.5 * r.width();
        const QRectF next = m_slots.rect(i + 1);
        // A point exactly on a midpoint belongs to the boundary after its slot.
        const bool beforeNextMiddle = i + 1 < n ? x < next.x() + 0.5 * next.width() : x <= r.right();
        if (x >= mid && beforeNextMiddle)
            return i + 1;
        if (r.x() <= x && x < mid)
            return i;
    }
    // When nothing matched, only captured lookups fall back. A point left of x 48 snaps to the
    // origin. A point beyond the last frame's slot gives the boundary after the last frame.
    if (!captured)
        return -1;
    if (x < 48 && frameCount > 0)
        return o;
    if (frameCount > 0 && m_slots.exists(o + frameCount) && x > m_slots.rect(o + frameCount).right())
        return o + frameCount;
    return -1;
}

// n is the 1-based number that indexOfFrameAtPoint returns. The slot rect is moved down into the
// capture track row, plus 2, so only presses on the frame cell itself count.
bool FWTTimelineView::isPointInFrameAtIndex(QPointF p, int n) const {
    if (n < 1 || !m_slots.exists(n - 1))
        return false;
    return m_slots.rect(n - 1).translated(0, rectForCaptureTrack().y() + 2).contains(p);
}

// The index is reset first, so a caller sees -1 on every miss. The marker is looked up by the
// frame under p, and its index comes from searching the markers array for an equal map.
QVariantMap FWTTimelineView::hitMarker(QPointF p, int* index) const {
    if (index)
        *index = -1;
    if (!m_movie || !rectForMarkers().contains(p))
        return {};
    const QVariantMap marker = hitMarkerAtFrame(indexOfFrameAtPoint(p, false, false));
    if (!marker.isEmpty() && index)
        *index = int(m_movie->markersArray().indexOf(marker));
    return marker;
}

// The time is the fraction across boundary slot b plus the whole frames from the origin, over the
// frame rate. For example, a point a quarter into the slot three past the origin at 24 fps gives
// 3.25 / 24, about 0.135 s. It returns 0 when there is no boundary, no movie or no rate.
double FWTTimelineView::movieTimeAtMouseLocation(QPointF p) const {
    const int b = indexOfFrameAtPoint(p, true, false);
    if (b < 0 || !m_movie || m_movie->movieFrameRate() == 0)
        return 0;
    const QRectF r = m_slots.rect(b);
    return ((p.x() - r.x()) / r.width() + (b - m_slots.originIndex())) / m_movie->movieFrameRate();
}

// Keeps an 80-point margin between the point and either visible edge. For example, with the view
// starting at 200 and the point at 250, it scrolls to 170. The scroll never goes below 0.
void FWTTimelineView::autoscrollToPoint(QPointF p) {
    const QRectF v = visibleRect();
    if (v.x() > p.x() - 80)
        scrollToX(std::max(p.x() - 80, 0.0));
    else if (p.x() + 80 > v.right())
        scrollToX(v.x() + p.x() + 80 - v.right());
}

// Widens the track's drawn extent by half a point on each side and takes the row's full height. A
// null track or an empty row gives an empty rect, which contains no point.
QRectF FWTTimelineView::trackHitRect(FWTMovieTrack* track, const QRectF& row) const {
    if (!track || row.height() <= 0)
        return {};
    const QRectF extent = trackRectFor(track, row);
    return QRectF(extent.x() - 0.5, row.y(), extent.width() + 1, row.height());
}

// --- the event handlers: viewport positions to content points ---

bool FWTTimelineView::viewportEvent(QEvent* event) {
    // Enter starts hover tracking only inside the tracking rect and only if tracking is not
    // already on. Leave carries no position, so the current pointer location is used instead.
    // Every event still goes on to the base class.
    switch (event->type()) {
    case QEvent::Enter: {
        const QPointF p = contentPoint(static_cast<QEnterEvent*>(event)->position());
        if (m_movie && trackingRect().contains(p) && !m_isTrackingMouse)
            mouseEnteredAtPoint(p);
        break;
    }
    case QEvent::Leave:
        mouseExitedAtPoint(pointerLocation());
        break;
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void FWTTimelineView::mousePressEvent(QMouseEvent* event) {
    const QPointF p = contentPoint(event->position());
    // A right press opens its menu at once. Buttons other than left and right are ignored.
    if (event->button() == Qt::RightButton) {
        rightMouseDownAt(p, event->modifiers());
        return;
    }
    if (event->button() == Qt::LeftButton)
        mouseDownAt(p, event->modifiers(), 1);
}

void FWTTimelineView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click arrives here instead of in mousePressEvent, so it reaches
    // mouseDownAt with a click count of 2.
    if (event->button() == Qt::LeftButton)
        mouseDownAt(contentPoint(event->position()), event->modifiers(), 2);
}

void FWTTimelineView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = contentPoint(event->position());
    // While the left button is held, every move drives the current gesture, even outside the
    // tracking rect. Plain hover is handled only inside it, and an enter is made up first if
    // tracking was off.
    if (event->buttons() & Qt::LeftButton) {
        mouseDraggedTo(p, event->modifiers());
        return;
    }
    if (!m_movie || !trackingRect().contains(p))
        return;
    if (!m_isTrackingMouse)
        mouseEnteredAtPoint(p);
    mouseMovedToPoint(p);
}

void FWTTimelineView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        mouseUpAt(contentPoint(event->position()));
}

void FWTTimelineView::contextMenuEvent(QContextMenuEvent* event) {
    // Right presses are handled when they happen; a keyboard menu request opens the menu of
    // the cut point's frame.
    if (event->reason() == QContextMenuEvent::Keyboard && m_movie)
        rightMouseDownAt(contentPoint(viewport()->mapFrom(this, event->pos())), event->modifiers());
}

void FWTTimelineView::mouseMoved(QMouseEvent* event) {
    // The global position is mapped into the viewport, so the event's own local coordinates are
    // not relied on.
    const QPointF p = contentPoint(viewport()->mapFromGlobal(event->globalPosition()));
    if (trackingRect().contains(p))
        mouseMovedToPoint(p);
    else
        mouseExitedAtPoint(p);
}

void FWTTimelineView::flagsChanged(QKeyEvent* event) { modifiersChanged(event->modifiers()); }

void FWTTimelineView::modifiersChanged(Qt::KeyboardModifiers modifiers) {
    const QPointF p = pointerLocation();
    updateCursor(p, modifiers);
    // Holding Alt suppresses magnification and remembers the point. Releasing it only undoes that
    // if suppression was on.
    if (modifiers & Qt::AltModifier) {
        m_lastMouseMovedPoint = p;
        setIsSuppressingMagnification(true);
    } else if (m_isSuppressingMagnification) {
        m_lastMouseMovedPoint = p;
        setIsSuppressingMagnification(false);
    }
}

// --- clicks ---

void FWTTimelineView::mouseDownAt(QPointF p, Qt::KeyboardModifiers modifiers, int clickCount) {
    m_lastMouseDownPoint = p;
    if (!m_movie)
        return;
    // Control with a left press acts as a right press.
    if (modifiers & Qt::ControlModifier) {
        rightMouseDownAt(p, modifiers);
        return;
    }
    const int o = m_slots.originIndex();
    const int k = indexOfFrameAtPoint(p, false, true);
    // The zones are tried in a fixed order and the first hit wins: frame cell, sound track, cue
    // video track, background, foreground, playhead, ruler, then markers.
    if (k >= 0 && isPointInFrameAtIndex(p, k)) {
        const int f = k - o;
        m_movie->setFrameView(f);
        // The selection changes only when the press lands outside it, so pressing inside a
        // selection keeps it for a drag. Shift extends the selection.
        if (f < m_movie->selectionStart() || f > m_movie->selectionEnd())
            m_movie->modifySelection(f, modifiers & Qt::ShiftModifier);
        beginFramePress(p, k);
        return;
    }
    // Only the sound and cue video tracks may be slid; the layer tracks are passed allowDrag
    // false.
    const auto tryTrack = [&](FWTMovieTrack* track, const QRectF& row, bool allowDrag) {
        if (!track || !trackHitRect(track, row).contains(p))
            return false;
        beginTrackGesture(track, p, modifiers, allowDrag);
        return true;
    };
    if (m_movie->hasSoundTrack()
        && tryTrack(m_movie->firstTrackForRole(FWTMovieTrack::SoundTrackRole), rectForSoundTrack(), true))
        return;
    if (m_movie->hasCueVideoTrack()
        && tryTrack(m_movie->firstTrackForRole(FWTMovieTrack::CueVideoSyncRole), rectForCueVideoTrack(), true))
        return;
    if (m_movie->hasBackgroundTracks() && tryTrack(backgroundTrack(), rectForBackgroundTrack(), false))
        return;
    if (m_movie->hasForegroundTracks() && tryTrack(foregroundTrack(), rectForForegroundTrack(), false))
        return;
    if (rectForPlayhead().contains(p)) {
        m_gesture = Gesture::Playhead;
        m_gestureLast = p;
        m_isMouseDownInPlayhead = true;
        setNeedsDisplay();
        return;
    }
    if (k >= 0 && rectForRuler().contains(p)) {
        m_movie->setFrameView(k - o);
        return;
    }
    if (!rectForMarkers().contains(p))
        return;
    int index = -1;
    const QVariantMap marker = hitMarker(p, &index);
    auto* markers = qobject_cast<FWTMarkerController*>(m_movie->markerController());
    // A double click on a marker opens its editor and leaves no marker selected. A single press
    // starts a marker gesture from where on the marker it landed.
    if (!marker.isEmpty()) {
        m_markerSelection = 0;
        m_indexOfSelectedMarker = index;
        if (clickCount == 2) {
            if (markers)
                markers->editMarkerWithDict(marker);
            m_markerSelection = 0;
            m_indexOfSelectedMarker = -1;
        } else {
            beginMarkerGesture(marker, index, p);
        }
        return;
    }
    // A double click on empty marker band adds a marker at the clicked frame, counted from the
    // origin.
    if (clickCount == 2) {
        const int n = indexOfFrameAtPoint(p, false, false);
        if (n >= 0 && markers)
            markers->addMarkerAtFrame(n - o);
    }
}

void FWTTimelineView::mouseDraggedTo(QPointF p, Qt::KeyboardModifiers) {
    if (!m_movie)
        return;
    switch (m_gesture) {
    case Gesture::FramePress:
        // A frame press becomes a drag only after the pointer moves more than 6 points on either
        // axis.
        if (std::abs(p.x() - m_gestureStart.x()) > 6 || std::abs(p.y() - m_gestureStart.y()) > 6)
            runFrameDrag(p);
        break;
    case Gesture::Playhead: {
        relayoutFrames(p);
        redrawPointerBands(m_gestureLast.x(), p.x());
        m_gestureLast = p;
        const QRectF h = rectForPlayhead();
        // Once the pointer is more than 6 points right of the playhead rect's left edge, the frame
        // is taken 6 points left of the pointer. Scrolling happens only when a frame was found.
        const double x = p.x() - h.x() > 6 ? p.x() - 6 : p.x();
        const int k = indexOfFrameAtPoint(QPointF(x, p.y()), false, true);
        if (k >= 0) {
            m_movie->setFrameView(k - m_slots.originIndex());
            autoscrollToPoint(p);
        }
        break;
    }
    case Gesture::MarkerHandle:
    case Gesture::MarkerBody:
        dragMarker(p);
        break;
    case Gesture::TrackSlide:
        dragTrack(p);
        break;
    default:
        break;
    }
}

void FWTTimelineView::mouseUpAt(QPointF) { endGesture(); }

// Ends whatever gesture is running and always returns to no gesture and no track, so a second
// release does nothing.
void FWTTimelineView::endGesture() {
    switch (m_gesture) {
    case Gesture::Playhead:
        m_isMouseDownInPlayhead = false;
        setNeedsDisplay();
        break;
    case Gesture::MarkerHandle:
    case Gesture::MarkerBody:
        // Marker drags move the view to each new marker edge, so the frame shown before the drag
        // is brought back here.
        if (m_movie)
            m_movie->movieGotoFrame(m_rememberedFrame);
        m_markerSelection = 0;
        m_indexOfSelectedMarker = -1;
        setNeedsDisplay();
        break;
    case Gesture::TrackPlayback:
        // The playback timer is stopped and freed with deleteLater, and the track's shadow movie
        // is told to stop.
        if (m_localPlayheadTimer) {
            m_localPlayheadTimer->stop();
            m_localPlayheadTimer->deleteLater();
            m_localPlayheadTimer = nullptr;
        }
        if (m_gestureTrack)
            m_gestureTrack->setShadowMovieShouldStop(true);
        setNeedsDisplay();
        break;
    case Gesture::TrackSlide:
        m_isDraggingSoundtrack = false;
        m_isDraggingRotoscopeTrack = false;
        if (m_gestureTrack)
            m_gestureTrack->setTrackOffset(m_gestureTrack->offset(), true);
        QApplication::restoreOverrideCursor();
        setNeedsDisplay();
        break;
    default:
        break;
    }
    m_gesture = Gesture::None;
    m_gestureTrack = nullptr;
}

void FWTTimelineView::beginFramePress(QPointF p, int slotNumber) {
    // Only records the press. A later move beyond the threshold hands the point to runFrameDrag.
    m_gesture = Gesture::FramePress;
    m_gestureStart = p;
    m_pressSlotNumber = slotNumber;
}

// --- markers ---

void FWTTimelineView::beginMarkerGesture(const QVariantMap& marker, int index, QPointF p) {
    // Marker ends are frame numbers from the origin, and the end is exclusive, so the last covered
    // slot is o + e - 1.
    const int o = m_slots.originIndex();
    const int s = marker.value(FWTMarkerFrameStartKey).toInt();
    const int e = marker.value(FWTMarkerFrameEndKey).toInt();
    const QVariantList markers = m_movie->markersArray();
    // The neighbours limit the marker. The first marker may reach the movie's start: frame
    // positions count from the first frame, whatever time lies before it.
    m_markerLower = index > 0 ? markers.at(index - 1).toMap().value(FWTMarkerFrameEndKey).toInt() : 0;
    // -1 means there is no next marker, and so no upper limit here.
    m_markerUpper = index >= 0 && index + 1 < markers.size()
                        ? markers.at(index + 1).toMap().value(FWTMarkerFrameStartKey).toInt()
                        : -1;
    m_rememberedFrame = m_movie->movieFrame();
    m_markerKeyStart = s;
    m_markerKeyEnd = e;
    m_undoPointMade = false;
    m_indexOfSelectedMarker = index;
    // The handle width is the start image's width plus 1, or 8 when there is no image.
    const double h = (m_palette.markerStartImage.isNull() ? 7 : m_palette.markerStartImage.width()) + 1;
    const QRectF r = rectForMarkers();
    const double x1 = m_slots.rect(o + s).x() + 0.5;
    const double x2 = m_slots.rect(o + e - 1).right() + 0.5;
    const QRectF startHandle(x1, r.y(), h, r.height());
    const QRectF endHandle(x2 - h, r.y(), h, r.height());
    // For a marker, the start handle sits at its left edge, the end handle at its right edge, and
    // the body between them. These zones set the selection code: 1 for start, 2 for end, 3 for
    // body.
    const QRectF body(x1 + h, r.y(), x2 - h - (x1 + h), r.height());
    if (startHandle.contains(p)) {
        m_markerSelection = 1;
        m_gesture = Gesture::MarkerHandle;
    } else if (endHandle.contains(p)) {
        m_markerSelection = 2;
        m_gesture = Gesture::MarkerHandle;
    } else if (body.contains(p)) {
        m_markerSelection = 3;
        m_gesture = Gesture::MarkerBody;
        // The body drag keeps the boundary index under the press, so later moves shift the marker
        // by the change in boundary.
        m_markerAnchor = indexOfFrameAtPoint(p, true, false);
    } else {
        // A press on the marker outside all three zones starts no gesture. It restores the frame
        // and clears the selection.
        m_movie->movieGotoFrame(m_rememberedFrame);
        m_indexOfSelectedMarker = -1;
        return;
    }
    setNeedsDisplay();
}

void FWTTimelineView::setMarkerValues(int start, int end) {
    // Edits a copy of the whole array and sets it back. An index that is out of range does
    // nothing.
    QVariantList markers = m_movie->markersArray();
    if (m_indexOfSelectedMarker < 0 || m_indexOfSelectedMarker >= markers.size())
        return;
    QVariantMap marker = markers.at(m_indexOfSelectedMarker).toMap();
    marker.insert(FWTMarkerFrameStartKey, start);
    marker.insert(FWTMarkerFrameEndKey, end);
    markers[m_indexOfSelectedMarker] = marker;
    m_movie->setMarkersArray(markers);
}

void FWTTimelineView::dragMarker(QPointF q) {
    const int o = m_slots.originIndex();
    relayoutFrames(q);
    const int b = indexOfFrameAtPoint(q, true, false);
    // Each move is computed from the marker's ends at the start of the gesture, not from the
    // previous move, so drags do not add up.
    const int s = m_markerKeyStart;
    const int e = m_markerKeyEnd;
    int ns = s;
    int ne = e;
    if (m_gesture == Gesture::MarkerHandle && m_markerSelection == 1) {
        // The start stays between the previous marker's end and e - 1, so the marker always covers
        // at least one frame. No boundary puts the start at its lower limit.
        ns = b < 0 ? m_markerLower : std::clamp(b - o, m_markerLower, e - 1);
    } else if (m_gesture == Gesture::MarkerHandle) {
        // With no next marker, the end may reach the last slot past the origin, but never below s
        // + 1.
        const int upper = m_markerUpper >= 0 ? m_markerUpper : std::max(s + 1, m_slots.count() - o);
        ne = b < 0 ? s + 1 : std::clamp(b - o, s + 1, upper);
    } else {
        const int length = e - s;
        // The body moves by whole boundaries and keeps its length. For example, with s 10, e 14
        // and the anchor at 20, dragging to 25 gives 15 to 19. A next marker starting at 17 caps
        // the end at 17, which pulls the start back to 13.
        ns = std::max(b - m_markerAnchor + s, m_markerLower);
        ne = m_markerUpper >= 0 ? std::min(ns + length, m_markerUpper) : ns + length;
        ns = ne - length;
    }
    // The undo point is made at most once per gesture, and only when the first real change
    // happens.
    if (!m_undoPointMade && (ns != s || ne != e)) {
        m_undoPointMade = true;
        m_movie->createNewUndoPoint();
    }
    setMarkerValues(ns, ne);
    autoscrollToPoint(q);
    // The view follows the edge being moved: the end for the end handle, otherwise the start.
    m_movie->movieGotoFrame(m_markerSelection == 2 ? ne : ns);
    setNeedsDisplay();
}

// --- tracks ---

void FWTTimelineView::beginTrackGesture(FWTMovieTrack* track, QPointF p, Qt::KeyboardModifiers modifiers,
                                        bool allowDrag) {
    m_gestureTrack = track;
    m_gestureStart = p;
    m_gestureLast = p;
    m_slideStarted = false;
    const bool sliding = (modifiers & Qt::AltModifier) && allowDrag;
    relayoutFrames(p);
    const double f = m_movie->movieFrameRate();
    double inset = 0;
    const int k = indexOfFrameAtPoint(p, false, false, &inset);
    // The grab time is the pressed position in track time. dragTrack works out the new position
    // the same way, so the offset changes by exactly how far the pressed position moved.
    m_grabTime = f > 0 ? (k - 1 - m_slots.originIndex()) / f - track->offset() - inset : 0;
    const uint32_t role = track->trackRole();
    if (sliding) {
        QApplication::setOverrideCursor(Qt::ClosedHandCursor);
        m_gesture = Gesture::TrackSlide;
        m_isDraggingSoundtrack = role == FWTMovieTrack::SoundTrackRole;
        m_isDraggingRotoscopeTrack = role == FWTMovieTrack::CueVideoSyncRole;
        setNeedsDisplay();
        return;
    }
    // A plain press plays the track. Sound and both cue video roles start their shadow movie at
    // the pressed time, and a timer redraws it about every 33 ms. Layer tracks get the gesture
    // with no timer.
    m_gesture = Gesture::TrackPlayback;
    if (role == FWTMovieTrack::SoundTrackRole || role == FWTMovieTrack::CueVideoSyncRole
        || role == FWTMovieTrack::CueVideoRole) {
        track->shadowMovieGotoTime(movieTimeAtMouseLocation(p));
        track->shadowMovieStart();
        m_localPlayheadTimer = new QTimer(this);
        m_localPlayheadTimer->setInterval(1000 / 30);
        connect(m_localPlayheadTimer, &QTimer::timeout, this, &FWTTimelineView::redrawDuringPlayback);
        m_localPlayheadTimer->start();
    }
}

void FWTTimelineView::dragTrack(QPointF q) {
    FWTMovieTrack* track = m_gestureTrack;
    if (!track)
        return;
    // A slide starts only after a move of at least 2 points on either axis, and its one undo point
    // is made then. After that, a repeat of the last point is skipped.
    if (!m_slideStarted) {
        if (std::abs(q.x() - m_gestureStart.x()) < 2 && std::abs(q.y() - m_gestureStart.y()) < 2)
            return;
        m_slideStarted = true;
        m_movie->createNewUndoPoint();
    } else if (q == m_gestureLast) {
        return;
    }
    relayoutFrames(q);
    double inset = 0;
    const int k = indexOfFrameAtPoint(q, false, false, &inset);
    const double f = m_movie->movieFrameRate();
    if (k >= 0 && f > 0) {
        // The offset is set as not final while dragging; endGesture sets it as final. Frames are
        // laid out again after updateView, since the offset change moves the track.
        track->setTrackOffset((k - 1 - m_slots.originIndex()) / f - m_grabTime - inset, false);
        updateView();
        relayoutFrames(q);
        autoscrollToPoint(q);
    }
    const QRectF row =
        track->trackRole() == FWTMovieTrack::SoundTrackRole ? rectForSoundTrack() : rectForCueVideoTrack();
    setNeedsDisplayInRect(row);
    redrawPointerBands(m_gestureLast.x(), q.x());
    m_gestureLast = q;
}

// Called by the playback timer. It redraws only what the playing track can change.
void FWTTimelineView::redrawDuringPlayback() {
    FWTMovieTrack* track = m_gestureTrack;
    if (!track)
        return;
    const QRectF visible = visibleRect();
    switch (track->trackRole()) {
    case FWTMovieTrack::SoundTrackRole: {
        // For sound, a full-height band is redrawn across the capture and sound rows, so the
        // moving playhead is redrawn over both.
        const QRectF rows = rectForCaptureTrack().united(rectForSoundTrack());
        setNeedsDisplayInRect(QRectF(rows.x(), 0, rows.width(), visible.height()));
        break;
    }
    case FWTMovieTrack::CueVideoSyncRole: {
        const QRectF extent = rectForTrack(track);
        const QRectF row = rectForCueVideoTrack();
        setNeedsDisplayInRect(QRectF(extent.x(), row.y(), extent.width(), row.height()));
        break;
    }
    default:
        setNeedsDisplay();
        break;
    }
}

// --- context menus ---

void FWTTimelineView::popUpMenu(QMenu* menu, QPointF p) {
    // The content point goes through the viewport to screen coordinates. A hook, if set, shows the
    // menu instead of exec. Either way the menu is released with deleteLater afterwards.
    const QPoint global = viewport()->mapToGlobal(viewportPoint(p).toPoint());
    if (m_hooks.popUpContextMenu)
        m_hooks.popUpContextMenu(menu, global);
    else
        menu->exec(global);
    menu->deleteLater();
}

QMenu* FWTTimelineView::markerMenu(const QVariantMap& marker, int frame) {
    auto* menu = new platform::Menu(QString(), this);
    auto* markers = qobject_cast<FWTMarkerController*>(m_movie->markerController());
    // The QPointer makes an item do nothing if the controller is gone by the time it is chosen, or
    // if the cast found none.
    QPointer<FWTMarkerController> controller(markers);
    platform::MenuItem* add = menu->addItem(tr("Add Marker"), QString(), 4501);
    platform::MenuItem* edit = menu->addItem(tr("Edit Marker…"), QString(), 4502);
    platform::MenuItem* remove = menu->addItem(tr("Remove Marker"), QString(), 4503);
    // Add is enabled only on empty space; edit and remove are enabled only on a marker. The
    // lambdas hold the marker map as it was when the menu was built.
    add->setEnabled(marker.isEmpty());
    edit->setEnabled(!marker.isEmpty());
    remove->setEnabled(!marker.isEmpty());
    if (marker.isEmpty())
        add->setData(frame);
    else {
        edit->setData(marker);
        remove->setData(marker);
    }
    connect(add, &QAction::triggered, this, [controller, frame] {
        if (controller)
            controller->addMarkerAtFrame(frame);
    });
    connect(edit, &QAction::triggered, this, [controller, marker] {
        if (controller)
            controller->editMarkerWithDict(marker);
    });
    connect(remove, &QAction::triggered, this, [controller, marker] {
        if (controller)
            controller->removeMarkerWithDict(marker);
    });
    return menu;
}

void FWTTimelineView::rightMouseDownAt(QPointF p, Qt::KeyboardModifiers modifiers) {
    if (!m_movie)
        return;
    const int o = m_slots.originIndex();
    // Any frame hit moves the view to that frame. Only a hit on the frame cell opens the edit
    // menu, with the same selection rule as a left press.
    const int k = indexOfFrameAtPoint(p, false, true);
    if (k >= 0) {
        m_movie->setFrameView(k - o);
        if (isPointInFrameAtIndex(p, k)) {
            const int f = k - o;
            if (f < m_movie->selectionStart() || f > m_movie->selectionEnd())
                m_movie->modifySelection(f, modifiers & Qt::ShiftModifier);
            auto* menu = new platform::Menu(QString(), this);
            menu->addItem(tr("Cut"), QStringLiteral("cut:"));
            menu->addItem(tr("Copy"), QStringLiteral("copy:"));
            menu->addItem(tr("Paste"), QStringLiteral("paste:"));
            menu->addItem(tr("Delete"), QStringLiteral("deleteSelection:"));
            menu->addItem(tr("Reverse Selection"), QStringLiteral("reverseSelection:"));
            menu->addItem(tr("Open in Graphics Application"), QStringLiteral("openFrameWithGraphicsApp:"));
            popUpMenu(menu, p);
            return;
        }
    }
    const auto trackMenu = [&](const QString& remove) {
        auto* menu = new platform::Menu(QString(), this);
        menu->addItem(tr("Remove"), remove);
        popUpMenu(menu, p);
    };
    // The tracks are tried in the same order as for left presses. Sound and cue video get replace
    // and remove items; layer tracks get a single remove item.
    if (m_movie->hasSoundTrack()
        && trackHitRect(m_movie->firstTrackForRole(FWTMovieTrack::SoundTrackRole), rectForSoundTrack()).contains(p)) {
        auto* menu = new platform::Menu(QString(), this);
        menu->addItem(tr("Replace Soundtrack…"), QStringLiteral("loadSoundTrack:"));
        menu->addItem(tr("Remove Soundtrack"), QStringLiteral("removeSoundTrack:"));
        popUpMenu(menu, p);
        return;
    }
    if (m_movie->hasCueVideoTrack()
        && trackHitRect(m_movie->firstTrackForRole(FWTMovieTrack::CueVideoSyncRole), rectForCueVideoTrack())
               .contains(p)) {
        auto* menu = new platform::Menu(QString(), this);
        menu->addItem(tr("Replace Cue Video…"), QStringLiteral("loadSyncVideoTrack:"));
        menu->addItem(tr("Remove Cue Video"), QStringLiteral("removeSyncVideoTrack:"));
        popUpMenu(menu, p);
        return;
    }
    if (m_movie->hasBackgroundTracks() && trackHitRect(backgroundTrack(), rectForBackgroundTrack()).contains(p)) {
        trackMenu(QStringLiteral("removeBackgroundTrack:"));
        return;
    }
    if (m_movie->hasForegroundTracks() && trackHitRect(foregroundTrack(), rectForForegroundTrack()).contains(p)) {
        trackMenu(QStringLiteral("removeForegroundTrack:"));
        return;
    }
    // On the ruler, the marker is looked up by frame; in the marker band, by point. Elsewhere no
    // menu opens. n may be -1 here, and it is passed on as a frame from the origin.
    const int n = indexOfFrameAtPoint(p, false, false);
    QVariantMap marker;
    if (rectForRuler().contains(p))
        marker = hitMarkerAtFrame(n);
    else if (rectForMarkers().contains(p))
        marker = hitMarker(p);
    else
        return;
    popUpMenu(markerMenu(marker, n - o), p);
}

// --- cursors ---

FWTTimelineView::TrackCursor FWTTimelineView::cursorAt(QPointF p, Qt::KeyboardModifiers modifiers) const {
    if (!m_movie || !visibleRect().contains(p))
        return TrackCursor::None;
    // Control shows the context menu cursor. For sound and cue video, Alt shows the closed hand
    // that a slide would use.
    const bool option = modifiers & Qt::AltModifier;
    const bool control = modifiers & Qt::ControlModifier;
    if (m_movie->hasSoundTrack()) {
        FWTMovieTrack* sound = m_movie->firstTrackForRole(FWTMovieTrack::SoundTrackRole);
        const QRectF row = rectForSoundTrack();
        QRectF zone = trackHitRect(sound, row);
        // The upper half of the row: the lower half lies over the magnified cells.
        zone.setY(row.y() + row.height() / 2);
        zone.setHeight(row.height() / 2);
        if (sound && zone.contains(p))
            return control ? TrackCursor::ContextMenu : option ? TrackCursor::ClosedHand : TrackCursor::SoundPlayback;
    }
    if (m_movie->hasCueVideoTrack()) {
        FWTMovieTrack* cue = m_movie->firstTrackForRole(FWTMovieTrack::CueVideoSyncRole);
        if (cue && trackHitRect(cue, rectForCueVideoTrack()).contains(p))
            return control ? TrackCursor::ContextMenu : option ? TrackCursor::ClosedHand : TrackCursor::Playback;
    }
    // Layer tracks show the sound cursor only when their child track is a sound track, and no
    // cursor otherwise. The foreground is checked before the background.
    const auto layer = [&](FWTMovieTrack* track, const QRectF& row) {
        if (!track || !trackHitRect(track, row).contains(p))
            return TrackCursor::None;
        if (control)
            return TrackCursor::ContextMenu;
        return dynamic_cast<FWTSoundTrack*>(track->childTrack()) ? TrackCursor::SoundPlayback : TrackCursor::None;
    };
    if (m_movie->hasForegroundTracks()) {
        const TrackCursor c = layer(foregroundTrack(), rectForForegroundTrack());
        if (c != TrackCursor::None)
            return c;
    }
    if (m_movie->hasBackgroundTracks())
        return layer(backgroundTrack(), rectForBackgroundTrack());
    return TrackCursor::None;
}

void FWTTimelineView::updateCursor(QPointF p, Qt::KeyboardModifiers modifiers) {
    // Named images become cursors with their hotspot at (1, 2). No cursor unsets the viewport
    // cursor, so the default cursor shows.
    const auto image = [](const char* name) {
        return QCursor(QPixmap::fromImage(DXNamedImage::imageNamed(QString::fromLatin1(name))), 1, 2);
    };
    switch (cursorAt(p, modifiers)) {
    case TrackCursor::None:
        viewport()->unsetCursor();
        break;
    case TrackCursor::ClosedHand:
        viewport()->setCursor(Qt::ClosedHandCursor);
        break;
    case TrackCursor::SoundPlayback:
        viewport()->setCursor(image("cursor-playaudio"));
        break;
    case TrackCursor::Playback:
        viewport()->setCursor(image("cursor-playback"));
        break;
    case TrackCursor::ContextMenu:
        viewport()->setCursor(image("cursor-contextmenu"));
        break;
    }
}
