// How the timeline follows the model: each change repaints as little as it can. Selection,
// cut-point and frame-view changes, which come with every click and during playback, repaint
// bands around the changed slots; structural changes lay the view out again.
#include "FWTTimelineView.h"

#include "FWTDisappearingItemEffect.h"

#include "FWTCaptureTrack.h"
#include "FWTMovie.h"
#include "FWTMovieTrack.h"

#include "UserDefaults.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>

// The width of the slot window plus 76 points of padding.
double FWTTimelineView::bandWidthForRedraw() const { return m_slots.windowWidth() + 60 + 16; }

void FWTTimelineView::redrawBandAround(double centreX, double width) {
    // A strip the full visible height, centred on centreX.
    setNeedsDisplayInRect(QRectF(centreX - width / 2, 0, width, visibleRect().height()));
}

void FWTTimelineView::redrawBandBetween(double x0, double x1) {
    setNeedsDisplayInRect(QRectF(x0, 0, x1 - x0, visibleRect().height()));
}

void FWTTimelineView::selectionChanged(bool isStart, int oldValue, int newValue) {
    if (!m_movie)
        return;
    const int o = m_slots.originIndex();
    const int a = o + oldValue;
    const int b = o + newValue;
    // isStart says which end moved; x is the slot of the other end, which stays put.
    const int x = o + (isStart ? m_movie->selectionEnd() : m_movie->selectionStart());
    // If any of the three slots is missing, the whole view is repainted.
    if (!m_slots.exists(a) || !m_slots.exists(b) || !m_slots.exists(x)) {
        setNeedsDisplay();
        return;
    }
    const double w = bandWidthForRedraw();
    const QRectF sx = m_slots.rect(x);
    // The old and new edge slots each get a band reaching the fixed end, padded by half a band
    // width on both sides. With the start moving from 3 to 5 and the end at 10, both bands reach
    // slot o + 10.
    for (int slot : {a, b}) {
        const QRectF s = m_slots.rect(slot);
        if (isStart)
            redrawBandBetween(s.x() - w / 2, sx.x() + w / 2);
        else
            redrawBandBetween(sx.x() - w / 2, s.x() + w / 2);
    }
}

void FWTTimelineView::cutPointChanged(int oldValue, int newValue) {
    scrollToPlayhead();
    const int o = m_slots.originIndex();
    // The old and new values are used as slot offsets directly; if either slot is missing,
    // everything is repainted.
    if (!m_slots.exists(o + oldValue) || !m_slots.exists(o + newValue)) {
        setNeedsDisplay();
        return;
    }
    // Dragging frames widens each band by 72 points.
    const double w = bandWidthForRedraw() + (m_isDraggingFrames ? 72 : 0);
    for (int slot : {o + oldValue, o + newValue})
        redrawBandAround(m_slots.rect(slot).center().x(), w);
}

void FWTTimelineView::frameViewChanged(int oldValue, int newValue) {
    const int o = m_slots.originIndex();
    // Frame-view values count from 1, so value v is in slot o + v - 1.
    const int a = o + oldValue - 1;
    const int b = o + newValue - 1;
    if (!m_slots.exists(a) || !m_slots.exists(b)) {
        setNeedsDisplay();
        return;
    }
    const double w = bandWidthForRedraw() + (m_isDraggingFrames ? 72 : 0);
    for (int slot : {a, b})
        redrawBandAround(m_slots.rect(slot).center().x(), w);
}

void FWTTimelineView::trackPresenceChanged(const QString& key) {
    if (!m_movie)
        return;
    // Each key rebinds its playback-enabled property to the role's current track, or to nullptr
    // when the movie has lost it; every case then lays out and repaints.
    if (key == QLatin1String("hasSoundTrack")) {
        bindOne(QStringLiteral("soundtrackPlaybackEnabled"),
                m_movie->hasSoundTrack() ? m_movie->firstTrackForRole(FWTMovieTrack::SoundTrackRole) : nullptr,
                m_soundBinding);
    } else if (key == QLatin1String("hasCueVideoTrack")) {
        bindOne(QStringLiteral("rotoscopeTrackPlaybackEnabled"),
                m_movie->hasCueVideoTrack() ? m_movie->firstTrackForRole(FWTMovieTrack::CueVideoSyncRole) : nullptr,
                m_rotoscopeBinding);
    } else if (key == QLatin1String("hasBackgroundTracks")) {
        bindOne(QStringLiteral("backgroundTrackPlaybackEnabled"),
                m_movie->hasBackgroundTracks() ? backgroundTrack() : nullptr, m_backgroundBinding);
    } else if (key == QLatin1String("hasForegroundTracks")) {
        bindOne(QStringLiteral("foregroundTrackPlaybackEnabled"),
                m_movie->hasForegroundTracks() ? foregroundTrack() : nullptr, m_foregroundBinding);
    }
    updateView();
    setNeedsDisplay();
}

void FWTTimelineView::userDefaultChanged(const QString& key) {
    if (key != FWTTimelineMagnificationDefaultsKey && key != FWTTimelineZoomFactorDefaultsKey)
        return;
    // Layout is redone first, the factor is checked, then frames are laid out again around the
    // last mouse point if it is still in view, and the background images are rebuilt for the new
    // height.
    updateView();
    validateMagnificationFactor();
    if (visibleRect().contains(m_lastMouseMovedPoint))
        relayoutFrames(m_lastMouseMovedPoint);
    m_palette.updateBackgroundImages(visibleRect().height());
    setNeedsDisplay();
}

void FWTTimelineView::thumbnailRendered(QObject* track, int index) {
    if (!m_movie || !track)
        return;
    // index is a 0-based frame position, so adding the origin gives its slot.
    const int i = index + m_slots.originIndex();
    if (!m_slots.exists(i))
        return;
    if (track == m_movie->theCaptureTrack()) {
        // Only magnified cells show thumbnails.
        if (m_slots.effectiveFactor() > 0 && i >= m_slots.firstMagnifiedIndex() && i <= m_slots.lastMagnifiedIndex())
            setNeedsDisplay();
        return;
    }
    // A thumbnail from the cue, foreground or background track repaints the whole view.
    if (track == m_movie->firstTrackForRole(FWTMovieTrack::CueVideoSyncRole) || track == foregroundTrack()
        || track == backgroundTrack())
        setNeedsDisplay();
}

void FWTTimelineView::captureTrackEdited(QObject* track) {
    if (m_movie && track == m_movie->theCaptureTrack())
        setNeedsDisplay();
}

void FWTTimelineView::soundtrackEdited(QObject* track) {
    if (!m_movie || track != m_movie->firstTrackForRole(FWTMovieTrack::SoundTrackRole))
        return;
    updateView();
    // A soundtrack edit can change the layout, so frames are laid out again around the last mouse
    // point before repainting.
    relayoutFrames(m_lastMouseMovedPoint);
    setNeedsDisplay();
}

void FWTTimelineView::cueVideoTrackEdited(QObject* track) {
    if (!m_movie || track != m_movie->firstTrackForRole(FWTMovieTrack::CueVideoSyncRole))
        return;
    updateView();
    // Handled the same way as a soundtrack edit.
    relayoutFrames(m_lastMouseMovedPoint);
    setNeedsDisplay();
}

void FWTTimelineView::markersDidChange() {
    updateView();
    setNeedsDisplay();
}

void FWTTimelineView::captureTrackDidDeleteFrames(const QVariantMap& userInfo) {
    // A move inside the timeline deletes too, and shows no animation.
    if (m_isDraggingFrames)
        return;
    QList<int> frames;
    for (const QVariant& v : userInfo.value(FWTCaptureTrackFramesKey).toList())
        frames << v.toInt();
    if (frames.isEmpty())
        return;
    // Sorted so that the first entry is the lowest deleted frame; the range covers that many
    // positions from it.
    std::sort(frames.begin(), frames.end());
    // Frame numbers from 1: the first deleted position and how many.
    const int first = frames.first() - 1;
    const int n = int(frames.size());
    const auto [visibleLocation, visibleCount] = rangeOfVisibleFrames();
    // The visible slots as frame positions.
    const int o = m_slots.originIndex();
    // The deleted range is cut to the visible frames, with rangeOfVisibleFrames' location
    // converted by subtracting the origin. If nothing deleted is visible, there is no effect.
    const int location = std::max(first, visibleLocation - o);
    const int end = std::min(first + n, visibleLocation - o + visibleCount);
    if (end <= location)
        return;
    // The slot near the middle of that visible part. Deleting frames 4, 5 and 6 with everything
    // visible gives first 3, n 3, the range 3 to 6, and m = int(3 + 1.5 - 1) = 3.
    const int m = int(location + (end - location) * 0.5 - 1);
    const int slot = std::min(o + std::max(m, 0), m_slots.lastIndex());
    if (!m_slots.exists(slot))
        return;
    QRectF r = m_slots.rect(slot);
    r.translate(0, rectForCaptureTrack().y() + 2);
    // The cell's centre is mapped from viewport to global screen coordinates; the effect is at
    // least 48 points wide.
    const QPoint centre = viewport()->mapToGlobal(toViewport(r).center().toPoint());
    FWTDisappearingItemEffect::show(centre, int(std::max(r.width(), 48.0)));
}
