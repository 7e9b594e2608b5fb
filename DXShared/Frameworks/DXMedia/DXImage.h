#pragma once

// An image: a size in points and one or more bitmap representations of it (for example a
// thumbnail at 1× and 2×). Images are shared by pointer and not changed once handed out,
// except that a caller may add representations to an image it made.

#include "DXBitmapImageRep.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>

#include <memory>
#include <vector>

class DXImage {
public:
    DXImage() = default;
    explicit DXImage(QSizeF size) : m_size(size) {}

    // An image of the picture's size with one representation made from it; null for a null
    // picture.
    static std::shared_ptr<DXImage> imageWithQImage(const QImage& image);
    // An image of the representation's size holding it.
    static std::shared_ptr<DXImage> imageWithRep(std::shared_ptr<DXBitmapImageRep> rep);

    QSizeF size() const { return m_size; }
    void setSize(QSizeF size) { m_size = size; }
    const std::vector<std::shared_ptr<DXBitmapImageRep>>& representations() const { return m_reps; }
    void addRepresentation(std::shared_ptr<DXBitmapImageRep> rep) { m_reps.push_back(std::move(rep)); }

    // --- vector-operation support ---

    // The representation with the most pixels; the first on a tie; null when there is none.
    // Every representation here is a bitmap, so both forms answer alike.
    std::shared_ptr<DXBitmapImageRep> biggestImageRepConsideringBitmapRepsOnly(bool bitmapRepsOnly) const;
    std::shared_ptr<DXBitmapImageRep> biggestBitmapImageRep() const;
    // Pixels wide and high of the biggest representation (0 × 0 without one).
    QSize pixelSize() const;
    // (pixels high ÷ points high) ÷ (pixels wide ÷ points wide): a pixel's width relative to
    // its height; 1.0 without a representation or size.
    double pixelAspectRatio() const;
    // The pixels under `rect` (points, origin at the bottom-left as in drawing), in a new image
    // of the rectangle's size; null when the rectangle leaves no pixels.
    std::shared_ptr<DXImage> croppedImageFromRect(QRectF rect) const;
    // Scaled to the size rounded down; null when a step fails.
    std::shared_ptr<DXImage> scaledImageWithSize(QSizeF size) const;
    // Aspect fill: scaled to cover the size, then cropped to it (centred or from the origin).
    std::shared_ptr<DXImage> scaledAndCroppedImageWithSize(QSizeF size, bool centered) const;
    // The biggest representation redrawn at its pixel size and converted to packed, straight
    // 32-bit pixels (A,R,G,B with YES, R,G,B,A with NO); null when the conversion fails.
    std::shared_ptr<DXBitmapImageRep> create32BitNSBitmapImageRepAndPrepareForVImageOperations(bool toARGB) const;

    // The biggest representation as a QImage (for saving and drawing); null without one.
    QImage toQImage() const;

private:
    QSizeF m_size;
    std::vector<std::shared_ptr<DXBitmapImageRep>> m_reps;
};
