/*
 * Renders a text document into a cleared, premultiplied BGRA bitmap. The constructor does all the
 * work once and keeps a status code. The accessors then hand out the pixels, either as a QImage or
 * as an image recipe built over a copy.
 */
#include "DXTextBitmapGenerator.h"

#include "DXLog.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>

#include <cmath>
#include <memory>

DXTextBitmapGenerator::DXTextBitmapGenerator(const QTextDocument& text, QSizeF size, double margin) {
    m_result = createBitmapWithText(text, size, margin);
}

// Four bytes per pixel, rounded up to a multiple of 32. For example, width 10 gives 40 bytes, then
// (40 + 31) / 32 = 2, so 64.
int DXTextBitmapGenerator::rowBytesForWidth(int width) { return ((4 * width + 31) / 32) * 32; }

long DXTextBitmapGenerator::createBitmapWithText(const QTextDocument& text, QSizeF size, double margin) {
    const int w = int(std::ceil(size.width()));
    const int h = int(std::ceil(size.height()));
    if (w <= 0 || h <= 0)
        return -50;
    // Margin and width are set on a clone, so the caller's document keeps its own layout settings.
    std::unique_ptr<QTextDocument> layout(text.clone());
    if (!layout) {
        DXLogError(-108, "CreateTextView", __FILE__, __LINE__);
        return -108;
    }
    layout->setDocumentMargin(0);
    // For example, margin 0.075 on a 640-wide size lays the text out 0.85 × 640 = 544 wide.
    layout->setTextWidth((1.0 - 2.0 * margin) * size.width());
    m_blockSize = layout->size();

    m_bitmap = imaging::Bitmap(w, h, imaging::PixelLayout::BGRAPremultiplied, imaging::Bitmap::Contents::Cleared,
                               rowBytesForWidth(w));
    if (m_bitmap.isNull()) {
        DXLogError(-108, "CGBitmapContextCreate", __FILE__, __LINE__);
        return -108;
    }
    // The QImage wraps the bitmap's own memory with its padded row length, so painting writes
    // straight into m_bitmap.
    QImage canvas(m_bitmap.data(), w, h, m_bitmap.rowBytes(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    if (!painter.isActive()) {
        DXLogError(-108, "graphicsContextWithGraphicsPort", __FILE__, __LINE__);
        return -108;
    }
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Shifts by half the spare space on each axis, so the laid-out block sits centred in the
    // bitmap.
    painter.translate((size.width() - m_blockSize.width()) * 0.5, (size.height() - m_blockSize.height()) * 0.5);
    layout->drawContents(&painter);
    painter.end();
    return 0;
}

QImage DXTextBitmapGenerator::image() const { return m_bitmap.toQImage(); }

imaging::Image DXTextBitmapGenerator::ciImage() const {
    if (m_bitmap.isNull())
        return {};
    return imaging::Image::fromBitmap(m_bitmap.clone());
}
