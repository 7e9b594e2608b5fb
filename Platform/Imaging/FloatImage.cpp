/*
 * Allocates a rectangle's float buffer as a bitmap four columns per pixel; if that bitmap comes
 * out null, the rect is emptied too.
 */
#include "FloatImage.h"

namespace imaging {

FloatImage::FloatImage(const IntRect& rect)
    : m_rect(rect),
      m_storage(rect.isEmpty()
                    ? Bitmap()
                    : Bitmap(rect.width * 4, rect.height, PixelLayout::RGBA, Bitmap::Contents::Uninitialised)) {
    if (m_storage.isNull())
        m_rect = {};
}

} // namespace imaging
