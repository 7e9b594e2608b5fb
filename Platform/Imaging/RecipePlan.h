#pragma once

#include "AffineTransform.h"
#include "AxisFilter.h"
#include "Image.h"
#include "Node.h"
#include "Rect.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace imaging {

// One node of a recipe with what a render of a region needs of it. The evaluators extend it
// with how they compute the step (buffers, textures, passes).
struct RecipeStep {
    const Node* node = nullptr;
    NodeKind kind = NodeKind::Source;
    std::vector<int> inputs; // steps, in the node's input order
    int consumers = 0;       // input edges that read this step
    IntRect pixels;          // the node's extent in whole pixels
    IntRect demand;          // the pixels the render reads (empty: none)
    AffineTransform inverse; // affine and translate-and-scale steps
    // Affine steps that move by other than whole pixels: axis-aligned ones resample each axis
    // (fx, fy), others sample bilinearly around the inverse-mapped pixel centres.
    bool separableAffine = false;
    bool bilinearAffine = false;
    IntRect covered; // translate-and-scale: the pixels the moved input covers
    // Resampling and Gaussian steps: the taps of each axis over the demand (the covered part of
    // it for translate-and-scale, the part over the input for unsharp masks). Null when the
    // input has no pixels there.
    std::shared_ptr<const AxisFilter> fx, fy;
    std::vector<int> discHalfWidths; // disc blurs: half width of each row, top to bottom

    // A resampling or blur: each output pixel sums a neighbourhood of input pixels, through the
    // filters fx, fy or over a disc.
    bool isFilter() const;
    // Cheap enough to compute again wherever it is read rather than keep: reading a picture's
    // bytes, a checkerboard, cropping, clamping, moving by whole pixels.
    bool isCheapView() const;
};

// The steps of a recipe for rendering a region: every node once however often it is read,
// inputs before their consumers, the root last; each step with the pixels its consumers read.
class RecipePlan {
public:
    RecipePlan(const Image& image, const IntRect& region);

    int root() const { return int(m_steps.size()) - 1; }
    const std::vector<RecipeStep>& steps() const { return m_steps; }
    // The steps, moved out for an evaluator to extend.
    std::vector<RecipeStep> takeSteps() { return std::move(m_steps); }

private:
    int add(const Node* node);
    void propagateDemand();
    IntRect inputDemand(RecipeStep& s, int edge);

    IntRect m_region;
    std::vector<RecipeStep> m_steps;
    std::unordered_map<const Node*, int> m_index; // while adding
};

} // namespace imaging
