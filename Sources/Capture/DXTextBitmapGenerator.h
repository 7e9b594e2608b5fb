#pragma once
// Lays out rich text in a block of a given width and renders it, centred, into a transparent
// 32-bit bitmap of a given size: B, G, R, A bytes with premultiplied alpha, rows padded to a
// multiple of 32 bytes. The capture sources draw their text card with it (the picture shown
// in the preview when a source has none).
#include "Bitmap.h"
#include "Image.h"

#include <QImage>
#include <QSizeF>

class QTextDocument;

class DXTextBitmapGenerator {
public:
    // The text is laid out (1 − 2·margin)·width wide; the bitmap is ceil(width) × ceil(height).
    DXTextBitmapGenerator(const QTextDocument& text, QSizeF size, double margin);
    DXTextBitmapGenerator() = delete;

    // 0 on success, −108 when memory or the text layout is missing, −50 for a bad size.
    long result() const { return m_result; }
    const imaging::Bitmap& bitmap() const { return m_bitmap; }
    // The laid-out block's size (before centring).
    QSizeF textBlockSize() const { return m_blockSize; }
    // A copy as a QImage (Format_ARGB32_Premultiplied).
    QImage image() const;
    // The bitmap as an image recipe (shares a copy of the pixels).
    imaging::Image ciImage() const;

    // Row length of a bitmap `width` pixels wide.
    static int rowBytesForWidth(int width);

private:
    long createBitmapWithText(const QTextDocument& text, QSizeF size, double margin);

    imaging::Bitmap m_bitmap;
    QSizeF m_blockSize;
    long m_result = -108;
};
