/*
 * Builds recipe graphs: each operation wraps the current node in a new immutable Node that holds
 * its parameters and a computed extent, then returns a fresh handle. Handles made here through
 * Image(m_node) carry an empty property dictionary, so operations never pass properties on. A null
 * input short-circuits to null. Identity steps, and transforms that can be folded, reuse existing
 * nodes instead of adding one.
 */
#include "Image.h"

#include "Node.h"

namespace imaging {

Image::Image(std::shared_ptr<const Node> node, QVariantMap properties)
    : m_node(std::move(node)), m_properties(std::move(properties)) {}

Image Image::fromBitmap(Bitmap bitmap, QVariantMap properties) {
    if (bitmap.isNull())
        return {};
    // The bitmap moves into shared ownership, so the Source node can hold it for as long as any
    // recipe refers to it.
    return fromBitmap(std::make_shared<const Bitmap>(std::move(bitmap)), std::move(properties));
}

Image Image::fromBitmap(std::shared_ptr<const Bitmap> bitmap, QVariantMap properties) {
    if (!bitmap || bitmap->isNull())
        return {};
    // A source sits at the origin at its pixel size; for example, a 640 × 480 bitmap covers (0, 0,
    // 640, 480).
    const Rect extent(0, 0, bitmap->width(), bitmap->height());
    return Image(
        std::make_shared<const Node>(NodeKind::Source, std::vector<Image>{}, params::Source{std::move(bitmap)}, extent),
        std::move(properties));
}

Image Image::fromQImage(const QImage& image, QVariantMap properties) {
    // Keep the picture's own alpha convention; an opaque picture reads the same either way.
    const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied
                               || image.format() == QImage::Format_RGBA8888_Premultiplied || !image.hasAlphaChannel();
    return fromBitmap(Bitmap::fromQImage(image, premultiplied ? PixelLayout::BGRAPremultiplied : PixelLayout::BGRA),
                      std::move(properties));
}

Rect Image::extent() const { return m_node ? m_node->extent() : Rect(); }

Image Image::transformed(const AffineTransform& transform) const {
    if (isNull())
        return {};
    // The identity reuses the node but, like every result here, drops this image's properties.
    if (transform.isIdentity())
        return Image(m_node);
    // out(p) = in(T⁻¹p) needs an inverse, so a singular transform yields null rather than a node.
    if (!transform.isInvertible())
        return {};
    // Two transforms in a row are one transform: fewer resampling passes, sharper pictures.
    if (m_node->kind() == NodeKind::AffineTransform) {
        const Image& inner = m_node->inputs().front();
        // The stored transform runs first and the new one after it, so a translation followed by a
        // scale becomes one affine node on the inner input, with one resampling pass.
        return inner.transformed(transform.after(m_node->as<params::Affine>().transform));
    }
    const Rect ext = transform.mapRect(extent());
    return Image(std::make_shared<const Node>(NodeKind::AffineTransform, std::vector<Image>{Image(m_node)},
                                              params::Affine{transform}, ext));
}

Image Image::withOriginAtZero() const {
    const Rect ext = extent();
    // An empty or infinite extent has no finite origin to move, so it is returned as it is.
    if (isNull() || ext.isInfinite() || ext.isEmpty() || (ext.x() == 0 && ext.y() == 0))
        return Image(m_node);
    return transformed(AffineTransform::translation(-ext.x(), -ext.y()));
}

Image Image::cropped(const Rect& rectangle) const {
    if (isNull())
        return {};
    // The extent is the overlap, while the node keeps the whole requested rectangle as its
    // parameter.
    const Rect ext = extent().intersected(rectangle);
    return Image(
        std::make_shared<const Node>(NodeKind::Crop, std::vector<Image>{Image(m_node)}, params::Crop{rectangle}, ext));
}

Image Image::clampedToExtent() const {
    if (isNull())
        return {};
    // Clamped images and generators already reach everywhere, so a second clamp would add nothing.
    if (extent().isInfinite())
        return Image(m_node);
    return Image(std::make_shared<const Node>(NodeKind::Clamp, std::vector<Image>{Image(m_node)}, params::Clamp{},
                                              Rect::infinite()));
}

Image Image::affineClamped(const AffineTransform& transform) const { return transformed(transform).clampedToExtent(); }

Image Image::composited(const Image& background) const {
    // With no foreground, the background's node alone is the result.
    if (isNull())
        return Image(background.m_node);
    if (background.isNull())
        return Image(m_node);
    // The union extent keeps background pixels wherever the foreground has none.
    return Image(std::make_shared<const Node>(NodeKind::SourceOver, std::vector<Image>{Image(m_node), background},
                                              params::SourceOver{}, extent().united(background.extent())));
}

} // namespace imaging
