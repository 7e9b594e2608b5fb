#pragma once

#include "AffineTransform.h"
#include "Bitmap.h"
#include "Rect.h"

#include <QImage>
#include <QVariantMap>

#include <memory>

namespace imaging {

class Node;

// An image recipe: a cheap, immutable, shareable handle on a graph of nodes that says how to
// compute pixels, evaluated only when rendered (CpuEvaluator). The plane's y axis points up;
// a bitmap's row 0 is the top row of its image. A recipe may carry a dictionary of properties
// (for example a camera's description of the picture), which filters do not pass on.
//
// Every step captures its parameters when it is made: changing a setting later makes a new
// recipe and never alters one already handed out (a stored capture stays as it was taken).
class Image {
public:
    Image() = default; // null
    explicit Image(std::shared_ptr<const Node> node, QVariantMap properties = {});

    // The bitmap at (0, 0, width, height); straight or premultiplied, any byte order.
    static Image fromBitmap(Bitmap bitmap, QVariantMap properties = {});
    static Image fromBitmap(std::shared_ptr<const Bitmap> bitmap, QVariantMap properties = {});
    // A decoded picture (any QImage format); null for a null QImage.
    static Image fromQImage(const QImage& image, QVariantMap properties = {});

    bool isNull() const { return !m_node; }
    // Empty for a null image; infinite for clamped images and generators.
    Rect extent() const;
    const Node* node() const { return m_node.get(); }
    const std::shared_ptr<const Node>& sharedNode() const { return m_node; }

    const QVariantMap& properties() const { return m_properties; }
    Image withProperties(QVariantMap properties) const { return Image(m_node, std::move(properties)); }

    // Geometry. Each returns a null image for a null image.
    Image transformed(const AffineTransform& transform) const;
    // Translated so that its extent starts at (0, 0) (unchanged when it already does or is
    // infinite).
    Image withOriginAtZero() const;
    Image cropped(const Rect& rectangle) const;
    // Extended without limit by repeating its edge pixels (an infinite extent).
    Image clampedToExtent() const;
    // `transformed`, then `clampedToExtent`.
    Image affineClamped(const AffineTransform& transform) const;
    // This image over the background (source-over, premultiplied).
    Image composited(const Image& background) const;

    // Same node (the same recipe), whatever the properties.
    bool isSameRecipe(const Image& other) const { return m_node == other.m_node; }

private:
    std::shared_ptr<const Node> m_node;
    QVariantMap m_properties;
};

} // namespace imaging

Q_DECLARE_METATYPE(imaging::Image)
