// Following the pointer over the timeline: magnification grows when it comes in and shrinks
// when it leaves (a watchdog notices a leave without an exit event), the slots are laid out
// at every move and only the bands around the old and new pointer are repainted, and the
// view scrolls by itself while the pointer rests near an edge.
#include "FWTTimelineView.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

QPointF FWTTimelineView::contentPoint(QPointF v) const { return QPointF(v.x() + scrollX(), frameHeight() - v.y()); }

QPointF FWTTimelineView::viewportPoint(QPointF c) const { return QPointF(c.x() - scrollX(), frameHeight() - c.y()); }

QPointF FWTTimelineView::pointerLocation() const {
    if (m_pointerLocation)
        return m_pointerLocation();
    return contentPoint(viewport()->mapFromGlobal(QCursor::pos()));
}

QRectF FWTTimelineView::trackingRect() const {
    // The visible part above the marker band (the marker strip has clicks, no hover).
    const QRectF visible = visibleRect();
    const double bottom = FWTTimelineGeometry::topOf(rectForMarkers());
    return QRectF(visible.x(), bottom, visible.width(), std::max(0.0, visible.height() - bottom));
}

void FWTTimelineView::redrawPointerBands(double oldX, double newX) {
    const double w = m_slots.windowWidth() + 60 + 16;
    redrawBandAround(oldX, w);
    redrawBandAround(newX, w);
}

void FWTTimelineView::mouseEnteredAtPoint(QPointF p) {
    m_lastMouseMovedPoint = p;
    m_isTrackingMouse = true;
    if (auto* window = qobject_cast<FWTDocumentWindow*>(this->window()))
        window->setViewForMouseMovedEvents(this);
    setMagnifying(true);
}

void FWTTimelineView::mouseMovedToPoint(QPointF p) {
    relayoutFrames(p);
    const QRectF visible = visibleRect();
    if (p.x() < visible.x() + 50 || p.x() > visible.right() - 50)
        trackAutoScrolling();
    updateCursor(p, QGuiApplication::keyboardModifiers());
    redrawPointerBands(m_lastMouseMovedPoint.x(), p.x());
    m_lastMouseMovedPoint = p;
    if (!m_trackMouseTimer) {
        m_trackMouseTimer = new QTimer(this);
        m_trackMouseTimer->setSingleShot(true);
        m_trackMouseTimer->setInterval(500);
        connect(m_trackMouseTimer, &QTimer::timeout, this, &FWTTimelineView::trackMouseTimer);
    }
    m_trackMouseTimer->start();
}

void FWTTimelineView::trackMouseTimer() {
    const QPointF p = pointerLocation();
    if (trackingRect().contains(p)) {
        m_trackMouseTimer->start();
        return;
    }
    // Left without an exit event: end as an exit does.
    m_isTrackingMouse = true;
    mouseExitedAtPoint(p);
}

void FWTTimelineView::mouseExitedAtPoint(QPointF p) {
    if (!m_isTrackingMouse || trackingRect().contains(p))
        return;
    if (m_trackMouseTimer)
        m_trackMouseTimer->stop();
    if (auto* window = qobject_cast<FWTDocumentWindow*>(this->window())) {
        if (window->viewForMouseMovedEvents() == this)
            window->setViewForMouseMovedEvents(nullptr);
    }
    setMagnifying(false);
    m_isTrackingMouse = false;
}

void FWTTimelineView::trackAutoScrolling() {
    m_autoScrollScheduled = false;
    const QPointF p = pointerLocation();
    const QRectF visible = visibleRect();
    if (!visible.contains(p))
        return;
    const bool left = p.x() < visible.x() + 50 && visible.x() > 0;
    const bool right = p.x() > visible.right() - 50 && visible.right() < m_contentSize.width();
    if (!left && !right)
        return;
    relayoutFrames(p);
    // One chain of ticks at a time, however often the pointer moves meanwhile.
    if (!m_autoScrollScheduled) {
        m_autoScrollScheduled = true;
        QTimer::singleShot(100, this, [this] {
            if (m_autoScrollScheduled)
                trackAutoScrolling();
        });
    }
    customAutoScroll(p);
    redrawBandAround(p.x(), m_slots.windowWidth() + 60 + 16 + 50);
}

void FWTTimelineView::customAutoScroll(QPointF p) {
    const QRectF visible = visibleRect();
    if (visible.x() + 50 > p.x()) {
        const double x = visible.x() - (visible.x() + 50 - p.x()) * m_autoScrollFactor;
        if (x < visible.x())
            scrollToX(x);
    } else if (p.x() > visible.right() - 50) {
        const double x = visible.right() + (p.x() - visible.right() + 50) * m_autoScrollFactor;
        if (x > visible.right())
            scrollToX(x - visible.width());
    }
    // The speed ramps up over the first second of a view's life and stays up after.
    m_autoScrollFactor = std::clamp(m_autoScrollFactor + 0.1, 0.0, 1.0);
}
