/*
 * Computes the slot row's layout parameters for one pointer position and answers slot rectangles
 * and index ranges from them, so relayout must run before rect or indexesBetween reflect a new
 * pointer. rect places slots left of the six-slot window in 8-point steps ending at its left edge
 * and slots right of it in 8-point steps from its right edge. Window slots take the positions and
 * growths stored by relayout.
 */
#include "FWTTimelineSlots.h"

#include <algorithm>
#include <cmath>

void FWTTimelineSlots::relayout(double pointerX, double effectiveFactor, bool dragging, int cutSlot) {
    const int n = m_count;
    m_factor = std::max(0.0, effectiveFactor);
    m_windowWidth = windowWidthForFactor(m_factor);
    const double w = m_windowWidth;
    m_firstMagnifiedOffset = pointerX - w / 2;
    m_lastMagnifiedOffset = pointerX + w / 2;

    // The pointer is kept over the row, so the window sticks to the first or last cell.
    const double clamped = std::min(std::max(pointerX, LeftMargin), n * SlotWidth + LeftMargin - 1);
    const int intoCell = int(clamped - LeftMargin) % int(SlotWidth);
    // Pointer 100 with factor 0 gives intoCell 4, a window offset of 100 − 4 − 24 = 72 and centre
    // 6 + origin.
    m_windowOffset = clamped - intoCell - w / 2;
    m_centre = int((clamped - LeftMargin) * 0.125) + m_originIndex;

    m_gap = dragging ? 16 * m_factor : 0;
    m_cutSlot = dragging ? cutSlot : 0;

    const double r = intoCell / SlotWidth;
    double p = m_windowOffset;
    for (int j = 1; j <= MagnifiedSlotCount; ++j) {
        // Equals (1 − cos(π(j − r)/3))/2 × 40m. With r = 0 and m = 1 the slots grow 10, 30, 40,
        // 30, 10 and 0, which add to 120, so the window slots fill exactly 48 + 120m.
        const double g = ((std::sin(2 * ((j - r) / 6 * M_PI) - M_PI / 2) + 1) * 0.5) * m_factor * MaximumGrowth;
        m_growths[j - 1] = g;
        m_windowX[j - 1] = p;
        p += SlotWidth + g;
    }

    m_firstMagnified = std::max(m_centre - 2, 0);
    m_lastMagnified = std::min(m_centre + 3, n - 1);
    // Indexes at or past the count fall back to 0.
    if (m_firstMagnified >= n)
        m_firstMagnified = 0;
    if (m_lastMagnified >= n)
        m_lastMagnified = 0;
}

QRectF FWTTimelineSlots::rect(int index) const {
    const double shift = index < m_cutSlot ? -m_gap : m_gap;
    const int c = m_centre;
    if (index < c - 2)
        return QRectF(m_windowOffset - SlotWidth * (c - 2) + SlotWidth * index + shift, 0, SlotWidth, SlotHeight);
    if (index > c + 3)
        return QRectF(m_windowOffset + m_windowWidth + SlotWidth * (index - c - 4) + shift, 0, SlotWidth, SlotHeight);
    const int j = index - (c - 2);
    const double g = m_growths[size_t(j)];
    return QRectF(m_windowX[size_t(j)] + shift, 0, SlotWidth + g, SlotHeight + g);
}

std::pair<int, int> FWTTimelineSlots::indexesBetween(double x0, double x1) const {
    if (m_count == 0 || x1 < x0)
        return {0, -1};
    // A slot lies at most half a window and a gap away from its unmagnified place.
    const double slack = m_windowWidth / 2 + m_gap + SlotWidth;
    int first = int(std::floor((x0 - 40 - slack) / SlotWidth)) + m_originIndex;
    first = std::clamp(first, 0, m_count - 1);
    // Starts from a guess lowered by the slack and walks forward past slots that end before x0.
    while (first < m_count && rect(first).right() < x0)
        ++first;
    int last = first - 1;
    while (last + 1 < m_count && rect(last + 1).left() <= x1)
        ++last;
    return {first, last};
}
