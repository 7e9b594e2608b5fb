/*
 * Flattens an image's node graph into a plan of steps and works out the pixel rectangle each step
 * must produce for a requested region. add visits nodes depth-first, memoised in m_index, so every
 * input gets a lower index than its consumer and a shared node appears once. The constructor then
 * counts consumers and calls propagateDemand, which walks from the end back to the start. For each
 * edge it asks inputDemand how much of the input is needed, and that call also stores on the step
 * the axis filters or disc half-widths derived from that demand.
 */
#include "RecipePlan.h"

#include <algorithm>
#include <cmath>

namespace imaging {

namespace {

// True for a ±1 diagonal with whole-number translation, that is, a flip or shift by whole pixels
// that needs no resampling. Such steps get neither affine flag and so count as cheap views.
bool isWholePixelMove(const AffineTransform& t) {
    return t.b == 0 && t.c == 0 && std::abs(t.a) == 1 && std::abs(t.d) == 1 && std::floor(t.tx) == t.tx
           && std::floor(t.ty) == t.ty;
}

// Input rectangle spanning each axis filter's first to end input index.
IntRect filterDemand(const AxisFilter& fx, const AxisFilter& fy) {
    return {fx.inputFirst(), fy.inputFirst(), fx.inputEnd() - fx.inputFirst(), fy.inputEnd() - fy.inputFirst()};
}

} // namespace

bool RecipeStep::isFilter() const {
    switch (kind) {
    case NodeKind::LanczosScale:
    case NodeKind::UnsharpMask:
    case NodeKind::DiscBlur:
    case NodeKind::TranslateAndScale:
        return true;
    case NodeKind::AffineTransform:
        return separableAffine;
    default:
        return false;
    }
}

bool RecipeStep::isCheapView() const {
    switch (kind) {
    case NodeKind::Source:
    case NodeKind::Checkerboard:
    case NodeKind::Crop:
    case NodeKind::Clamp:
        return true;
    case NodeKind::AffineTransform:
        return !separableAffine && !bilinearAffine;
    default:
        return false;
    }
}

RecipePlan::RecipePlan(const Image& image, const IntRect& region) : m_region(region) {
    add(image.node());
    // m_index is needed only for deduplication while adding. Consumers count every edge, so a node
    // used twice by one step counts twice.
    m_index.clear();
    for (const RecipeStep& s : m_steps) {
        for (int in : s.inputs) {
            ++m_steps[std::size_t(in)].consumers;
        }
    }
    propagateDemand();
}

// Inputs are added recursively before the node itself, which gives the ordering propagateDemand
// relies on; recursion depth equals graph depth.
int RecipePlan::add(const Node* node) {
    if (auto it = m_index.find(node); it != m_index.end()) {
        return it->second;
    }
    std::vector<int> inputs;
    for (const Image& input : node->inputs()) {
        inputs.push_back(add(input.node()));
    }
    RecipeStep s;
    s.node = node;
    s.kind = node->kind();
    s.inputs = std::move(inputs);
    s.pixels = pixelRect(node->extent());
    if (s.kind == NodeKind::AffineTransform) {
        const AffineTransform& t = node->as<params::Affine>().transform;
        s.inverse = t.inverted();
        // A non-whole-pixel transform is filtered separably when axis-aligned and sampled
        // bilinearly otherwise.
        if (!isWholePixelMove(t)) {
            s.separableAffine = t.isAxisAligned();
            s.bilinearAffine = !s.separableAffine;
        }
    }
    if (s.kind == NodeKind::TranslateAndScale) {
        const Rect& inExtent = node->inputs().front().extent();
        const AffineTransform t = node->as<params::TranslateAndScale>().transform({inExtent.x(), inExtent.y()});
        s.inverse = t.inverted();
        // covered is the part of the output that the transformed input reaches; demand outside it
        // needs no input.
        s.covered = intersected(s.pixels, pixelRect(t.mapRect(inExtent)));
    }
    m_steps.push_back(std::move(s));
    const int index = int(m_steps.size()) - 1;
    m_index.emplace(node, index);
    return index;
}

void RecipePlan::propagateDemand() {
    RecipeStep& root = m_steps[std::size_t(this->root())];
    root.demand = intersected(m_region, root.pixels);
    // Inputs come before their consumers: walking backwards finishes a step's demand before
    // it is passed on.
    for (int i = int(m_steps.size()) - 1; i >= 0; --i) {
        RecipeStep& s = m_steps[std::size_t(i)];
        // A step nobody needs passes nothing on, so its inputs stay empty unless another consumer
        // asks.
        if (s.demand.isEmpty()) {
            continue;
        }
        for (int e = 0; e < int(s.inputs.size()); ++e) {
            RecipeStep& in = m_steps[std::size_t(s.inputs[std::size_t(e)])];
            const IntRect need = intersected(inputDemand(s, e), in.pixels);
            // Demands from several consumers of one input are united.
            in.demand = united(in.demand, need);
        }
    }
}

IntRect RecipePlan::inputDemand(RecipeStep& s, int edge) {
    const IntRect& d = s.demand;
    const IntRect& ip = m_steps[std::size_t(s.inputs[std::size_t(edge)])].pixels;
    if (ip.isEmpty()) {
        return {};
    }
    switch (s.kind) {
    case NodeKind::AffineTransform: {
        if (s.separableAffine) {
            const AffineTransform& t = s.node->as<params::Affine>().transform;
            // Tent filters use the transform's per-axis scale and offset over the demanded columns
            // and rows, limited to the input's pixel range.
            s.fx = AxisFilter::shared(AxisFilter::Kernel::Tent, t.a, t.tx, d.x, d.width, ip.x, ip.maxX());
            s.fy = AxisFilter::shared(AxisFilter::Kernel::Tent, t.d, t.ty, d.y, d.height, ip.y, ip.maxY());
            return filterDemand(*s.fx, *s.fy);
        }
        // Bilinear sampling reads one pixel beyond the mapped box on every side.
        const IntRect box = s.inverse.mapRect(Rect::from(d)).integral();
        // Without the bilinear flag the transform is a whole-pixel move, so the mapped box is
        // exact.
        return clampRect(s.bilinearAffine ? outset(box, 1, 1) : box, ip);
    }
    case NodeKind::Clamp:
        return clampRect(d, ip);
    case NodeKind::TranslateAndScale: {
        const IntRect v = intersected(d, s.covered);
        if (v.isEmpty()) {
            return {};
        }
        // Inverting the stored inverse recovers the forward transform that the filters need.
        const AffineTransform t = s.inverse.inverted();
        s.fx = AxisFilter::shared(AxisFilter::Kernel::Tent, t.a, t.tx, v.x, v.width, ip.x, ip.maxX());
        s.fy = AxisFilter::shared(AxisFilter::Kernel::Tent, t.d, t.ty, v.y, v.height, ip.y, ip.maxY());
        return filterDemand(*s.fx, *s.fy);
    }
    case NodeKind::LanczosScale: {
        const auto& p = s.node->as<params::LanczosScale>();
        // The horizontal scale includes the aspect ratio; the vertical one does not.
        s.fx = AxisFilter::shared(AxisFilter::Kernel::Lanczos3, p.scale * p.aspectRatio, 0.0, d.x, d.width, ip.x,
                                  ip.maxX());
        s.fy = AxisFilter::shared(AxisFilter::Kernel::Lanczos3, p.scale, 0.0, d.y, d.height, ip.y, ip.maxY());
        return filterDemand(*s.fx, *s.fy);
    }
    case NodeKind::UnsharpMask: {
        // The Gaussian covers the demand grown by its support; the step itself also reads
        // the unblurred input over the demand.
        const double sigma = s.node->as<params::UnsharpMask>().radius;
        const IntRect inner = intersected(d, ip);
        if (inner.isEmpty()) {
            return {};
        }
        s.fx = AxisFilter::shared(AxisFilter::Kernel::Gaussian, 1.0, 0.0, inner.x, inner.width, ip.x, ip.maxX(), sigma);
        s.fy =
            AxisFilter::shared(AxisFilter::Kernel::Gaussian, 1.0, 0.0, inner.y, inner.height, ip.y, ip.maxY(), sigma);
        return filterDemand(*s.fx, *s.fy);
    }
    case NodeKind::DiscBlur: {
        const double r = s.node->as<params::DiscBlur>().radius;
        // Example r = 2.5: R = 2, and half-widths for dy = −2..2 are 1, 2, 2, 2, 1. No half-width
        // exceeds R, so outsetting by R covers the disc; propagateDemand then clips to the input.
        const int R = int(std::floor(r));
        s.discHalfWidths.clear();
        for (int dy = -R; dy <= R; ++dy) {
            s.discHalfWidths.push_back(int(std::floor(std::sqrt(std::max(0.0, r * r - double(dy) * dy)))));
        }
        return outset(d, R, R);
    }
    default:
        // Pointwise kinds ask each input for exactly the demanded rectangle.
        return d; // pointwise
    }
}

} // namespace imaging
