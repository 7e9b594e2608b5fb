#pragma once

#include "Bitmap.h"
#include "Error.h"
#include "Image.h"
#include "Rect.h"

#include <memory>

namespace platform::gl {
class Framebuffer;
}

namespace imaging {

class GLEvaluatorResources;

// Renders image recipes with OpenGL 3.3 shaders, to the same results as CpuEvaluator (within
// one 8-bit step, a few steps for blurs). Pointwise steps (colour, key, composite, crop, clamp,
// whole-pixel moves, the final store) are written together into one shader per pass;
// resampling and blurs run as passes of their own into float framebuffers covering just the
// pixels their consumers need: separable passes with the processor's own filter weights, disc
// blurs from row prefix sums built by ping-ponging two framebuffers.
//
// Every call needs an OpenGL context current on the calling thread, and always the same one:
// the evaluator keeps its programs, pooled framebuffers and uploaded pictures there. Pictures
// of source nodes are uploaded once while their bitmap lives.
class GLEvaluator {
public:
    GLEvaluator();
    ~GLEvaluator();
    GLEvaluator(const GLEvaluator&) = delete;
    GLEvaluator& operator=(const GLEvaluator&) = delete;

    // The region (whole pixels of the y-up plane) as a new bitmap, row 0 the region's top row;
    // pixels outside the image are transparent black. Null (with the reason) for a null image,
    // an empty region, no current context or a refused pass.
    Bitmap render(const Image& image, const IntRect& region, PixelLayout layout, platform::Error* error = nullptr);
    // The image's extent (rounded out to whole pixels); null when it is infinite.
    Bitmap render(const Image& image, PixelLayout layout, platform::Error* error = nullptr);
    // Into an existing bitmap of the region's size, any layout.
    bool render(const Image& image, const IntRect& region, Bitmap& target, platform::Error* error = nullptr);
    // Into an 8-bit framebuffer of the region's size, top row in texture row 0, for drawing
    // without a read-back; its colour is premultiplied or straight as asked (and marked so).
    bool render(const Image& image, const IntRect& region, platform::gl::Framebuffer& target, bool premultiplied,
                platform::Error* error = nullptr);

    // Drops pooled framebuffers and uploaded pictures (they are made again when needed).
    void releaseResources();

private:
    std::unique_ptr<GLEvaluatorResources> m_resources;
};

} // namespace imaging
