/*
 * Stores a node's kind, inputs, parameters and extent exactly as given, and names each kind for
 * display. The constructor does not check that the parameters match the kind; as<P>() on a
 * mismatched node throws std::bad_variant_access from std::get.
 */
#include "Node.h"

namespace imaging {

Node::Node(NodeKind kind, std::vector<Image> inputs, NodeParameters parameters, Rect extent)
    : m_kind(kind), m_inputs(std::move(inputs)), m_parameters(std::move(parameters)), m_extent(extent) {}

const char* nodeKindName(NodeKind kind) {
    switch (kind) {
    case NodeKind::Source:
        return "source";
    case NodeKind::Checkerboard:
        return "checkerboard";
    case NodeKind::AffineTransform:
        return "affine transform";
    case NodeKind::Crop:
        return "crop";
    case NodeKind::Clamp:
        return "clamp";
    case NodeKind::LanczosScale:
        return "Lanczos scale";
    case NodeKind::ColorMatrix:
        return "colour matrix";
    case NodeKind::Gamma:
        return "gamma";
    case NodeKind::ColorControls:
        return "colour controls";
    case NodeKind::UnsharpMask:
        return "unsharp mask";
    case NodeKind::DiscBlur:
        return "disc blur";
    case NodeKind::ChromaKey:
        return "chroma key";
    case NodeKind::FakeMiniature:
        return "fake miniature";
    case NodeKind::TranslateAndScale:
        return "translate and scale";
    case NodeKind::SourceOver:
        // SourceOver breaks out of the switch, so it, and any value outside the listed kinds, is
        // named "source over".
        break;
    }
    return "source over";
}

} // namespace imaging
