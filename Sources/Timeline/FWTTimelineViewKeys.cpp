// The timeline's keys and menu validation: the arrows step through the frames, and the
// marker items are enabled by whether a marker covers the frame before the cut point.
#include "FWTTimelineView.h"

#include "FWTMovieConstants.h"

#include "MenuItem.h"

#include <QKeyEvent>

#include <algorithm>

bool FWTTimelineView::processKeyDownEvent(QKeyEvent* event) {
    // The arrows count whether or not the keyboard reports them as keypad keys (X11 does
    // not); every other key goes on to the window's shortcuts.
    if (!event || (event->key() != Qt::Key_Left && event->key() != Qt::Key_Right))
        return false;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers & ~(Qt::ShiftModifier | Qt::AltModifier))
        return false;
    if (!m_movie)
        return true;
    const bool oneSecond = modifiers & Qt::AltModifier;
    const bool editSelection = modifiers & Qt::ShiftModifier;
    if (event->key() == Qt::Key_Right)
        m_movie->gotoNextFrame(oneSecond, editSelection);
    else
        m_movie->gotoPreviousFrame(oneSecond, editSelection);
    return true;
}

void FWTTimelineView::keyPressEvent(QKeyEvent* event) {
    if (processKeyDownEvent(event))
        event->accept();
    else
        QAbstractScrollArea::keyPressEvent(event);
}

QVariantMap FWTTimelineView::hitMarkerAtFrame(int n) const {
    if (!m_movie)
        return {};
    const int o = m_slots.originIndex();
    for (const QVariant& v : m_movie->markersArray()) {
        const QVariantMap marker = v.toMap();
        if (!marker.value(FWTMarkerVisibleInTimelineKey).toBool())
            continue;
        const int s = marker.value(FWTMarkerFrameStartKey).toInt();
        const int e = marker.value(FWTMarkerFrameEndKey).toInt();
        if (s < 0 || e < 1 || !m_slots.exists(o + s) || !m_slots.exists(o + e - 1))
            continue;
        // Slot number n lies on one of the frames s + 1 … e.
        if (s + o < n && n - 1 <= o + e - 1)
            return marker;
    }
    return {};
}

bool FWTTimelineView::validateMenuItem(platform::MenuItem* item) {
    if (!item)
        return true;
    const int tag = item->tag();
    if (tag != 4501 && tag != 4502 && tag != 4503)
        return true;
    const int cut = m_movie ? m_movie->cutPoint() : 0;
    const bool hasMarker = !hitMarkerAtFrame(m_slots.originIndex() + std::max(cut, 1)).isEmpty();
    return tag == 4501 ? !hasMarker : hasMarker;
}
