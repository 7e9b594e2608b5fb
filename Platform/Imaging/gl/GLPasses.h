#pragma once

#include "AffineTransform.h"
#include "AxisFilter.h"
#include "Bitmap.h"
#include "Error.h"
#include "Framebuffer.h"
#include "GLEvaluatorShaders.h"
#include "GLFramebufferPool.h"
#include "RecipePlan.h"
#include "Rect.h"
#include "ShaderProgram.h"
#include "Texture.h"

#include <QByteArray>

#include <array>
#include <initializer_list>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace imaging {

// What an evaluator keeps in its context between renders: the pass programs, the fused
// programs by source text, pooled framebuffers and uploaded pictures.
class GLEvaluatorResources {
public:
    void* context = nullptr;
    std::array<platform::gl::ShaderProgram, std::size_t(GLPass::Count)> programs;
    std::unordered_map<QByteArray, platform::gl::ShaderProgram> fusedPrograms; // by source text
    platform::gl::GLObject vertexArray;
    GLFramebufferPool pool;
    struct CachedSource {
        std::weak_ptr<const Bitmap> bitmap;
        const Bitmap* address = nullptr;
        platform::gl::Texture texture;
    };
    // Uploaded pictures by bitmap (a list: the passes hold on to their textures while the
    // render adds more).
    std::list<CachedSource> sources;
    std::vector<platform::gl::Texture> spareTextures;

    // Ready for a render in the current context (the one it was first used in).
    bool prepare(platform::Error* error);
    const platform::gl::ShaderProgram* program(GLPass pass, platform::Error* error);
    const platform::gl::ShaderProgram* fusedProgram(const QByteArray& fragmentSource, platform::Error* error);
    // The picture of a bitmap as a texture, uploaded once while the bitmap lives.
    const platform::gl::Texture* sourceTexture(const std::shared_ptr<const Bitmap>& bitmap, platform::Error* error);
};

// What a pass reads as one of its inputs: a texture holding the plane pixels `rect` (none:
// transparent everywhere).
struct GLPassInput {
    const platform::gl::Texture* texture = nullptr;
    IntRect rect;
};

// Draws the passes of the evaluator's programs into float framebuffers whose texel (i, j)
// holds plane pixel (rect.x + i, rect.y + j). The composite passes (unsharp masks, disc blurs,
// resamplings into part of a rectangle) take their intermediates from the pool and give them
// back. A pass that fails leaves the reason in `error`.
class GLPasses {
public:
    explicit GLPasses(GLEvaluatorResources& resources) : m_res(resources) {}

    // A float framebuffer for the pixels of rect, from the pool; and back.
    platform::gl::Framebuffer acquire(const IntRect& rect, platform::Error* error);
    void release(platform::gl::Framebuffer framebuffer);

    // The pass's program, in use, drawing rect into target, its inputs on units 0, 1 and 2.
    const platform::gl::ShaderProgram* begin(GLPass pass, platform::gl::Framebuffer& target, const IntRect& rect,
                                             std::initializer_list<GLPassInput> inputs, platform::Error* error);
    // The same for a fused fragment shader (which binds its own textures).
    const platform::gl::ShaderProgram* beginFused(const QByteArray& fragmentSource, platform::gl::Framebuffer& target,
                                                  const IntRect& rect, platform::Error* error);
    // An input texture on a unit, its rectangle into the program's uniform `rectUniform`.
    void bindInput(int unit, const GLPassInput& input, GLint rectUniform);
    // The uniforms of the fused shader's function k for the step s (its first input's pixels
    // `inputPixels`), pictures bound from texture unit `unit` on.
    bool setNodeUniforms(const platform::gl::ShaderProgram& program, int k, const RecipeStep& s,
                         const IntRect& inputPixels, int& unit, platform::Error* error);
    // Draws the pass begun last.
    void draw();
    // Transparent black over all of target.
    void clear(platform::gl::Framebuffer& target);

    // Both axes of a resampling into outRect of out. With a kernel (a shift-invariant filter
    // over the input pixels `edges`), the kernel replaces the filters' tables.
    bool separable(const GLPassInput& input, const AxisFilter& fx, const AxisFilter& fy, platform::gl::Framebuffer& out,
                   const IntRect& outRect, platform::Error* error, const std::vector<float>* kernel = nullptr,
                   const IntRect& edges = {});
    // A resampling that reaches only `part` of outRect: transparent elsewhere. `out` is made
    // here, after the resampling.
    bool separableWithin(const GLPassInput& input, const AxisFilter& fx, const AxisFilter& fy, const IntRect& part,
                         platform::gl::Framebuffer& out, const IntRect& outRect, platform::Error* error);
    // Rotations and shears: bilinear between the input's pixel centres within its extent.
    bool affineBilinear(const GLPassInput& input, const AffineTransform& inverse, const Rect& inputExtent,
                        platform::gl::Framebuffer& out, const IntRect& outRect, platform::Error* error);
    // An unsharp mask of the input (its pixels `inputPixels`) over `inner`, the part of outRect
    // the input covers, with the Gaussian filters fx, fy of standard deviation sigma. `out`
    // is made here, after the blur (null when a pass failed).
    bool unsharp(const GLPassInput& input, const IntRect& inputPixels, const AxisFilter& fx, const AxisFilter& fy,
                 double sigma, double intensity, const IntRect& inner, platform::gl::Framebuffer& out,
                 const IntRect& outRect, platform::Error* error);
    // Disc means of the input over outRect, one half width per row of the disc. `out` is made
    // here, after the prefix sums.
    bool disc(const GLPassInput& input, const std::vector<int>& halfWidths, platform::gl::Framebuffer& out,
              const IntRect& outRect, platform::Error* error);

private:
    const platform::gl::ShaderProgram* use(const platform::gl::ShaderProgram* program,
                                           platform::gl::Framebuffer& target, const IntRect& rect);
    bool convolutionPass(const GLPassInput& input, const std::vector<float>& kernel, int axis, int first, int last,
                         platform::gl::Framebuffer& out, const IntRect& outRect, platform::Error* error);
    bool axisPass(const GLPassInput& input, const AxisFilter& filter, int axis, platform::gl::Framebuffer& out,
                  const IntRect& outRect, platform::Error* error);

    GLEvaluatorResources& m_res;
};

// Puts back what the passes change of the context's state.
class GLPassStateGuard {
public:
    GLPassStateGuard();
    ~GLPassStateGuard();
    GLPassStateGuard(const GLPassStateGuard&) = delete;
    GLPassStateGuard& operator=(const GLPassStateGuard&) = delete;

private:
    GLint m_draw = 0;
    GLint m_read = 0;
    GLint m_viewport[4] = {0, 0, 0, 0};
    GLint m_vertexArray = 0;
    GLint m_program = 0;
    GLint m_activeTexture = GL_TEXTURE0;
    GLboolean m_blend = GL_FALSE;
    GLboolean m_scissor = GL_FALSE;
};

} // namespace imaging
