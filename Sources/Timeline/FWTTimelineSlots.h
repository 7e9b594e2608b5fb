#pragma once
// The timeline's row of frame slots: one slot per frame position plus slots for time before
// the first frame (the origin index o of them) and empty slots after the last frame. Slot
// o + f − 1 shows frame f (from 1); boundary o + c is the cut point c.
//
// Unmagnified, slot i lies at x = 40 + 8 × (i − o), 8 × 16 points. Around the pointer six
// slots grow on a sine curve (the magnified window, 48 + 120 × m points wide for a factor m)
// and the slots on either side shift as a block; during a frame drag a gap opens at the cut
// slot. Every rectangle is computed from the layout parameters on demand, so a relayout
// costs the same at any number of slots and a painting touches only the slots it shows.
// Rectangles are in the view's unflipped coordinates with y = 0; the frame band adds its y.
#include <QRectF>

#include <array>
#include <utility>

class FWTTimelineSlots {
public:
    static constexpr double SlotWidth = 8;
    static constexpr double SlotHeight = 16;
    static constexpr double LeftMargin = 48;
    static constexpr double MaximumGrowth = 40;
    static constexpr int MagnifiedSlotCount = 6;

    // The window width for an effective factor: 48 + 120 × m.
    static double windowWidthForFactor(double factor) { return factor * MaximumGrowth * 3 + LeftMargin; }

    int count() const { return m_count; }
    // Slots are added at the end or taken from it; the layout parameters stay.
    void setCount(int count) { m_count = count < 0 ? 0 : count; }
    int originIndex() const { return m_originIndex; }
    void setOriginIndex(int origin) { m_originIndex = origin; }
    bool exists(int index) const { return index >= 0 && index < m_count; }
    int lastIndex() const { return m_count - 1; }

    // Lays the slots out for a pointer at x with the effective magnification factor
    // (0: every slot 8 × 16). While `dragging`, slots before `cutSlot` move left by 16 × factor
    // and the others right by as much.
    void relayout(double pointerX, double effectiveFactor, bool dragging = false, int cutSlot = 0);

    // The rectangle of slot `index` (any index: outside the row it is where such a slot would lie).
    QRectF rect(int index) const;

    // Slots meeting the horizontal extent [x0, x1] (edges touching count): first and last
    // index, or first > last when none does.
    std::pair<int, int> indexesBetween(double x0, double x1) const;

    // The magnified window of the last relayout.
    double effectiveFactor() const { return m_factor; }
    // 0 while nothing is magnified, else the window's width.
    double magnificationWindowWidth() const { return m_factor > 0 ? m_windowWidth : 0; }
    // The width the magnified window takes in the layout (48 while nothing is magnified).
    double windowWidth() const { return m_windowWidth; }
    double magnificationWindowOffset() const { return m_windowOffset; }
    int firstMagnifiedIndex() const { return m_firstMagnified; }
    int lastMagnifiedIndex() const { return m_lastMagnified; }
    // The pointer x minus and plus half the window width.
    double firstMagnifiedOffset() const { return m_firstMagnifiedOffset; }
    double lastMagnifiedOffset() const { return m_lastMagnifiedOffset; }
    // The growths of the six window slots, left to right (they add up to 120 × factor).
    const std::array<double, MagnifiedSlotCount>& growths() const { return m_growths; }

private:
    int m_count = 0;
    int m_originIndex = 0;
    double m_factor = 0;
    double m_windowWidth = LeftMargin;
    double m_windowOffset = 16;
    int m_centre = 0;
    double m_gap = 0;
    int m_cutSlot = 0;
    int m_firstMagnified = 0;
    int m_lastMagnified = 0;
    double m_firstMagnifiedOffset = 0;
    double m_lastMagnifiedOffset = 0;
    std::array<double, MagnifiedSlotCount> m_growths{};
    std::array<double, MagnifiedSlotCount> m_windowX{};
};
