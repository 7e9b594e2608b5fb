#pragma once
// Draws image recipes into the current OpenGL context: the recipe is evaluated over a region
// into a texture that is kept and reused (its storage is remade only when the size changes),
// then drawn as a quad. Two evaluators can do the work: the processor's (the reference, and
// the faster one on software OpenGL such as Mesa llvmpipe) and the GLSL one (the faster one on
// graphics hardware); preferredEvaluator() picks by the renderer.
//
// The last evaluated recipe and region are remembered: drawing the same picture again (a
// redraw for another layer or a blink) uploads nothing.
#include "BlendMode.h"
#include "Framebuffer.h"
#include "Texture.h"

#include "Bitmap.h"
#include "CpuEvaluator.h"
#include "Image.h"
#include "Rect.h"

#include <QRectF>

#include <memory>

namespace imaging {
class GLEvaluator;
}
namespace platform::gl {
class QuadRenderer;
}

class FWTImageContext {
public:
    enum class Evaluator { Cpu, Gl };
    // Cpu on a software rasteriser, Gl otherwise.
    static Evaluator preferredEvaluator(const QString& rendererName);

    explicit FWTImageContext(Evaluator evaluator);
    ~FWTImageContext();
    FWTImageContext(const FWTImageContext&) = delete;
    FWTImageContext& operator=(const FWTImageContext&) = delete;

    Evaluator evaluator() const { return m_evaluator; }

    // The region of the recipe (whole pixels of its y-up plane) as a texture of the current
    // context, straight colour, top row in texture row 0; null when it cannot be made.
    const platform::gl::Texture* textureFor(const imaging::Image& image, const imaging::IntRect& region);
    // textureFor(), drawn whole into the destination (drawing coordinates, y down).
    bool drawImage(platform::gl::QuadRenderer& renderer, const imaging::Image& image, const imaging::IntRect& region,
                   const QRectF& destination, const platform::gl::QuadPaint& paint);

    // How many times a recipe was evaluated (tests of the reuse).
    int evaluationCount() const { return m_evaluations; }
    // Forgets the remembered picture (the next draw evaluates again).
    void invalidate() { m_cachedImage = imaging::Image(); }

private:
    const platform::gl::Texture* evaluateOnCpu(const imaging::Image& image, const imaging::IntRect& region);
    const platform::gl::Texture* evaluateOnGl(const imaging::Image& image, const imaging::IntRect& region);

    Evaluator m_evaluator;
    imaging::CpuEvaluator m_cpu;
    imaging::Bitmap m_bitmap;        // reused between frames of one size
    platform::gl::Texture m_texture; // reused between frames of one size
    std::unique_ptr<imaging::GLEvaluator> m_gl;
    platform::gl::Framebuffer m_framebuffer;
    imaging::Image m_cachedImage;
    imaging::IntRect m_cachedRegion;
    int m_evaluations = 0;
};
