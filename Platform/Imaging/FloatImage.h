#pragma once

#include "Bitmap.h"
#include "Rect.h"

namespace imaging {

// The CPU evaluator's working buffer: premultiplied RGBA floats over a rectangle of the y-up
// plane. The memory comes from the bitmap pool (a "bitmap" four times as wide holds the four
// floats of each pixel), so the large per-frame buffers are reused rather than freshly paged in.
class FloatImage {
public:
    FloatImage() = default;
    // Uninitialised pixels.
    explicit FloatImage(const IntRect& rect);

    bool isNull() const { return m_storage.isNull(); }
    const IntRect& rect() const { return m_rect; }
    // Row y of the plane (rect().y ≤ y < rect().maxY()); pixel x at row(y) + 4·(x − rect().x).
    float* row(int y) { return reinterpret_cast<float*>(m_storage.scanLine(y - m_rect.y)); }
    const float* row(int y) const { return reinterpret_cast<const float*>(m_storage.scanLine(y - m_rect.y)); }

private:
    IntRect m_rect;
    Bitmap m_storage;
};

} // namespace imaging
