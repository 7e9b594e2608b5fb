/*
 * Renders a region of an Image on the GPU with OpenGL. Each render builds a Plan. planPasses picks
 * which of RecipePlan's steps get textures of their own and counts how many passes read each
 * texture. run() computes those steps in index order, so a step's inputs must come before it, and
 * then one fused pass writes the root into the 8-bit target. Steps without a texture become
 * functions inside the fused shader of the pass that reads them. Textures come from GLPasses and
 * go back as soon as their reader count reaches zero. The public overloads check arguments and
 * prepare shared resources; for bitmaps they render into a pooled framebuffer and read it back.
 */
#include "GLEvaluator.h"

#include "ContextInfo.h"
#include "Framebuffer.h"
#include "GLError.h"
#include "GLFusedShader.h"
#include "GLPasses.h"
#include "Node.h"
#include "RecipePlan.h"
#include "ShaderProgram.h"
#include "Texture.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace imaging {

using platform::Error;
using platform::gl::Framebuffer;
using platform::gl::ShaderProgram;
using platform::gl::TextureFormat;

namespace {

// A step with how this evaluator computes it.
struct Step : RecipeStep {
    explicit Step(RecipeStep&& planned) : RecipeStep(std::move(planned)) {}

    // Computed into a texture of its own (else written into the passes that read it).
    bool materialised = false;
    // Set by planPasses; readDone decrements it and releases the texture at zero, so a count that
    // is too low would free a texture before its last reader.
    int readers = 0; // passes still to read the texture
    // The result: texels of `rect` (empty when nothing was needed).
    Framebuffer result;
    // Handed to readers together with the texture by inputOf, so they know which texels the
    // texture holds.
    IntRect rect;
};

// Steps computed in passes of their own, reading their inputs from textures.
bool isRegionKind(const Step& s) { return s.isFilter() || s.bilinearAffine; }

// Texture units a fused pass may use (the minimum any OpenGL 3.3 driver offers is 16).
constexpr int maxFusedSamplers = 14;

// A fused pass being written: the shader, the step behind each node function and each texture.
struct FusedGroup {
    GLFusedShader shader;
    // Used once the program is built, to set each node function's uniforms from its step.
    std::vector<std::pair<int, int>> nodes; // (function k, step)
    // Position j is the shader's texture slot j; fusedPass binds textures to units in this order.
    std::vector<int> textures;              // step of texture j
    // Caches each step's call text, so a step reached along two paths appears only once in the
    // shader.
    std::unordered_map<int, QByteArray> calls;
};

// One render: the plan of the recipe's steps and the passes that compute them.
class Plan {
public:
    // All planning happens here and run() only carries it out. The RecipePlan's steps are moved
    // out, so it is not needed after the constructor.
    Plan(GLEvaluatorResources& resources, const Image& image, const IntRect& region)
        : m_res(resources), m_passes(resources), m_region(region) {
        RecipePlan recipe(image, region);
        m_root = recipe.root();
        for (RecipeStep& planned : recipe.takeSteps()) {
            m_steps.emplace_back(std::move(planned));
        }
        planPasses();
    }

    // Computes every step, then stores the region into target (8-bit, top row first).
    bool run(Framebuffer& target, bool straight, Error* error);

private:
    void planPasses();
    void leaves(int index, bool isRoot, std::unordered_set<int>& into) const;
    int samplerCount(int index) const;
    bool compute(int index, Error* error);
    bool fusedPass(int root, Framebuffer& target, const IntRect& rect, const int* storeTop, bool straight,
                   Error* error);
    QByteArray groupCall(FusedGroup& group, int index, bool isRoot);
    void readDone(int index);

    // A step with no texture, never computed or already released, gives a null texture and an
    // empty rect.
    GLPassInput inputOf(int index) const {
        const Step& s = m_steps[std::size_t(index)];
        return GLPassInput{s.result.isNull() ? nullptr : &s.result.texture(), s.result.isNull() ? IntRect{} : s.rect};
    }
    bool newResult(Step& s, const IntRect& rect, Error* error);
    bool clearResult(Step& s, Error* error);

    GLEvaluatorResources& m_res;
    GLPasses m_passes;
    IntRect m_region;
    std::vector<Step> m_steps;
    int m_root = -1;
};

void Plan::planPasses() {
    // Multi-pass steps, the inputs they read as textures, and the steps several passes read
    // that are not cheap to compute again get textures of their own; every other step is
    // written into the pass that reads it.
    for (Step& s : m_steps) {
        // A multi-pass step reads its inputs as textures, so every input is materialised, whatever
        // its own kind.
        if (isRegionKind(s)) {
            s.materialised = true;
            for (int in : s.inputs) {
                m_steps[std::size_t(in)].materialised = true;
            }
        }
        // A step read by two or more consumers is computed once into a texture, unless it is a
        // cheap view, which is cheaper to repeat inside each reader's shader.
        if (s.consumers >= 2 && !s.isCheapView()) {
            s.materialised = true;
        }
    }
    // A pass reads at most a few textures; beyond that its widest input becomes a pass of its own.
    for (int i = int(m_steps.size()) - 1; i >= 0; --i) {
        Step& s = m_steps[std::size_t(i)];
        if (!(s.materialised || i == m_root)) {
            continue;
        }
        // Each round turns one function step into a single texture sampler. For example, a pass
        // reaching 16 sources, 10 of them only through one input step, drops to 7 samplers once
        // that step becomes a texture.
        while (samplerCount(i) > maxFusedSamplers) {
            int widest = -1;
            int most = 0;
            std::vector<int> stack(s.inputs.begin(), s.inputs.end());
            while (!stack.empty()) {
                const int j = stack.back();
                stack.pop_back();
                const Step& t = m_steps[std::size_t(j)];
                if (t.materialised) {
                    continue;
                }
                const int count = samplerCount(j);
                // The step reaching the most samplers is split off, not the one with the most
                // inputs; on a tie, the first one found is kept.
                if (count > most && j != i) {
                    most = count;
                    widest = j;
                }
                stack.insert(stack.end(), t.inputs.begin(), t.inputs.end());
            }
            if (widest < 0) {
                break;
            }
            m_steps[std::size_t(widest)].materialised = true;
        }
    }
    // How many passes read each texture: multi-pass steps their inputs, fused passes (and the
    // final store) the textures their functions reach.
    for (int i = 0; i < int(m_steps.size()); ++i) {
        const Step& s = m_steps[std::size_t(i)];
        // Steps with an empty demand are never computed, so they read nothing and add no readers.
        if (!s.materialised || s.demand.isEmpty()) {
            continue;
        }
        std::unordered_set<int> read;
        // A multi-pass step samples its direct inputs. A fused step samples every texture its
        // inlined functions reach, each counted once per pass.
        if (isRegionKind(s)) {
            read.insert(s.inputs.begin(), s.inputs.end());
        } else {
            leaves(i, true, read);
        }
        for (int j : read) {
            ++m_steps[std::size_t(j)].readers;
        }
    }
    // The final store is one more reader: of the root itself when it has a texture, otherwise of
    // the textures its functions reach.
    std::unordered_set<int> stored;
    leaves(m_root, true, stored);
    if (m_steps[std::size_t(m_root)].materialised) {
        stored = {m_root};
    }
    for (int j : stored) {
        ++m_steps[std::size_t(j)].readers;
    }
}

// isRoot lets the walk start at a materialised step and continue into its inputs; any other
// materialised step ends the walk there.
void Plan::leaves(int index, bool isRoot, std::unordered_set<int>& into) const {
    const Step& s = m_steps[std::size_t(index)];
    if (!isRoot && s.materialised) {
        into.insert(index);
        return;
    }
    for (int in : s.inputs) {
        leaves(in, false, into);
    }
}

// Counts the distinct textures and distinct Source steps a fused pass rooted at index would
// sample; a step reached twice counts once.
int Plan::samplerCount(int index) const {
    std::unordered_set<int> textures;
    std::unordered_set<int> sources;
    std::vector<int> stack{index};
    while (!stack.empty()) {
        const int j = stack.back();
        stack.pop_back();
        const Step& t = m_steps[std::size_t(j)];
        if (j != index && t.materialised) {
            textures.insert(j);
            continue;
        }
        if (t.kind == NodeKind::Source) {
            sources.insert(j);
        }
        stack.insert(stack.end(), t.inputs.begin(), t.inputs.end());
    }
    return int(textures.size() + sources.size());
}

// Builds the shader text bottom-up. A materialised step other than the pass's root becomes a
// texture lookup. Any other step becomes a node function, added only after its inputs' calls, so
// every function comes after the ones it calls.
QByteArray Plan::groupCall(FusedGroup& group, int index, bool isRoot) {
    if (auto it = group.calls.find(index); it != group.calls.end()) {
        return it->second;
    }
    const Step& s = m_steps[std::size_t(index)];
    QByteArray call;
    if (!isRoot && s.materialised) {
        group.textures.push_back(index);
        call = GLFusedShader::textureCall(group.shader.addTexture());
    } else {
        std::vector<QByteArray> inputs;
        for (int in : s.inputs) {
            inputs.push_back(groupCall(group, in, false));
        }
        const int k = group.shader.addNode(s.kind, inputs);
        group.nodes.emplace_back(k, index);
        call = GLFusedShader::nodeCall(k);
    }
    group.calls.emplace(index, call);
    return call;
}

bool Plan::fusedPass(int root, Framebuffer& target, const IntRect& rect, const int* storeTop, bool straight,
                     Error* error) {
    FusedGroup group;
    // The root is inlined as functions when a step is computed into its own texture (storeTop
    // null) or when it has no texture. In the final store of a materialised root, it is read back
    // as a texture instead.
    const QByteArray call = groupCall(group, root, storeTop == nullptr || !m_steps[std::size_t(root)].materialised);
    const ShaderProgram* program =
        m_passes.beginFused(group.shader.source(call, storeTop != nullptr), target, rect, error);
    if (!program) {
        return false;
    }
    // Units go to textures first, in slot order; the next free unit is then passed on to
    // setNodeUniforms.
    int unit = 0;
    for (int j = 0; j < int(group.textures.size()); ++j) {
        const QByteArray t = GLFusedShader::textureCall(j);
        glUniform1i(program->uniform((t + "_texture").constData()), unit);
        m_passes.bindInput(unit++, inputOf(group.textures[std::size_t(j)]),
                           program->uniform((t + "_rect").constData()));
    }
    for (const auto& [k, index] : group.nodes) {
        const Step& s = m_steps[std::size_t(index)];
        // Each node gets the pixel extent of its first input, or an empty rect when it has no
        // inputs.
        const IntRect inputPixels = s.inputs.empty() ? IntRect{} : m_steps[std::size_t(s.inputs[0])].pixels;
        if (!m_passes.setNodeUniforms(*program, k, s, inputPixels, unit, error)) {
            return false;
        }
    }
    if (storeTop) {
        glUniform1i(program->uniform("top"), *storeTop);
        glUniform1i(program->uniform("straight"), straight ? 1 : 0);
    }
    m_passes.draw();
    // Textures are released only after draw(), so none is handed out again while this pass still
    // samples it.
    for (int j : group.textures) {
        readDone(j);
    }
    return true;
}

bool Plan::newResult(Step& s, const IntRect& rect, Error* error) {
    s.result = m_passes.acquire(rect, error);
    s.rect = rect;
    return !s.result.isNull();
}

// A step whose output is wholly transparent still gets a texture the size of its demand, cleared,
// so its readers sample zeros.
bool Plan::clearResult(Step& s, Error* error) {
    if (!newResult(s, s.demand, error)) {
        return false;
    }
    m_passes.clear(s.result);
    return true;
}

bool Plan::compute(int index, Error* error) {
    Step& s = m_steps[std::size_t(index)];
    const IntRect d = s.demand;
    if (!isRegionKind(s)) {
        // A function step chosen for a texture is computed by a fused pass rooted at itself.
        return newResult(s, d, error) && fusedPass(index, s.result, d, nullptr, false, error);
    }
    const GLPassInput in0 = inputOf(s.inputs[0]);
    const IntRect inPixels = m_steps[std::size_t(s.inputs[0])].pixels;
    bool done = false;
    switch (s.kind) {
    case NodeKind::AffineTransform:
        if (!s.fx && s.separableAffine) {
            done = clearResult(s, error); // an input without whole pixels
        } else if (s.separableAffine) {
            done = newResult(s, d, error) && m_passes.separable(in0, *s.fx, *s.fy, s.result, d, error);
        } else {
            // A non-separable transform is resampled bilinearly through the inverse matrix,
            // bounded by the input node's extent.
            done = newResult(s, d, error)
                   && m_passes.affineBilinear(in0, s.inverse, s.node->inputs().front().extent(), s.result, d, error);
        }
        break;
    case NodeKind::LanczosScale:
        done = !s.fx ? clearResult(s, error) // an input without whole pixels
                     : newResult(s, d, error) && m_passes.separable(in0, *s.fx, *s.fy, s.result, d, error);
        break;
    case NodeKind::TranslateAndScale: {
        // v is the part of the demand the moved picture covers. For example, demand x 0..100 and
        // covered 20..60 gives v 20..60, resampled there and transparent around it. An empty v or
        // a missing filter leaves the whole result transparent.
        const IntRect v = intersected(d, s.covered);
        if (v.isEmpty() || !s.fx) {
            done = clearResult(s, error);
        } else if (v == d) {
            done = newResult(s, d, error) && m_passes.separable(in0, *s.fx, *s.fy, s.result, d, error);
        } else {
            // Resampled where the moved picture reaches, transparent elsewhere.
            s.rect = d;
            done = m_passes.separableWithin(in0, *s.fx, *s.fy, v, s.result, d, error);
        }
        break;
    }
    case NodeKind::UnsharpMask: {
        // inner is where the demand meets the input's real pixels; an empty overlap or a missing
        // filter gives a cleared result.
        const IntRect inner = intersected(d, inPixels);
        if (inner.isEmpty() || !s.fx) {
            done = clearResult(s, error);
            break;
        }
        const auto& p = s.node->as<params::UnsharpMask>();
        s.rect = d;
        done = m_passes.unsharp(in0, inPixels, *s.fx, *s.fy, p.radius, p.intensity, inner, s.result, d, error);
        break;
    }
    case NodeKind::DiscBlur:
        s.rect = d;
        done = m_passes.disc(in0, s.discHalfWidths, s.result, d, error);
        break;
    // Any other kind leaves done false, and the render fails.
    default:
        break;
    }
    // Inputs are released after the pass even when it failed, so the reader counts stay in step.
    for (int in : s.inputs) {
        readDone(in);
    }
    return done;
}

void Plan::readDone(int index) {
    Step& s = m_steps[std::size_t(index)];
    // Moving the framebuffer out leaves result null, so inputOf gives no texture for it
    // afterwards.
    if (--s.readers <= 0) {
        m_passes.release(std::move(s.result));
    }
}

bool Plan::run(Framebuffer& target, bool straight, Error* error) {
    // Fixed state every pass relies on: no blending, scissor or depth test, and all four channels
    // written.
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBindVertexArray(m_res.vertexArray.name());
    // Index order computes inputs before their readers; steps with an empty demand are skipped.
    for (int i = 0; i < int(m_steps.size()); ++i) {
        const Step& s = m_steps[std::size_t(i)];
        if (s.materialised && !s.demand.isEmpty() && !compute(i, error)) {
            return false;
        }
    }
    // The root (or the pointwise steps above its last texture) written straight into the
    // 8-bit target.
    const int top = m_region.maxY() - 1;
    if (!fusedPass(m_root, target, m_region, &top, straight, error)) {
        return false;
    }
    // Records the target's alpha form: straight output is marked as not premultiplied.
    target.setContentsPremultiplied(!straight);
    // GL errors are checked once, after all passes, not after each pass.
    if (const GLenum code = platform::gl::reportError("GLEvaluator")) {
        return platform::gl::setGLError(
            error, int(code), QStringLiteral("OpenGL refused a pass (%1)").arg(platform::gl::errorName(code)));
    }
    return true;
}

} // namespace

GLEvaluator::GLEvaluator() : m_resources(std::make_unique<GLEvaluatorResources>()) {}

GLEvaluator::~GLEvaluator() = default;

// Drops pooled framebuffers, source textures and spare textures held between renders.
void GLEvaluator::releaseResources() {
    m_resources->pool.clear();
    m_resources->sources.clear();
    m_resources->spareTextures.clear();
}

bool GLEvaluator::render(const Image& image, const IntRect& region, Framebuffer& target, bool premultiplied,
                         Error* error) {
    if (image.isNull() || region.isEmpty()) {
        return platform::gl::setGLError(error, platform::gl::BadArgumentError,
                                        QStringLiteral("nothing to render: a null image or an empty region"));
    }
    // The target must be Rgba8 and exactly the region's size, since the final store writes the
    // region's pixels one to one.
    if (target.isNull() || target.size() != QSize(region.width, region.height)
        || target.texture().format() != TextureFormat::Rgba8) {
        return platform::gl::setGLError(error, platform::gl::BadArgumentError,
                                        QStringLiteral("the target is not an 8-bit framebuffer of the region's size"));
    }
    if (!m_resources->prepare(error)) {
        return false;
    }
    // The guard spans plan construction and the whole run, including early returns on failure.
    GLPassStateGuard guard;
    Plan plan(*m_resources, image, region);
    return plan.run(target, !premultiplied, error);
}

bool GLEvaluator::render(const Image& image, const IntRect& region, Bitmap& target, Error* error) {
    if (target.isNull() || target.width() != region.width || target.height() != region.height) {
        return platform::gl::setGLError(error, platform::gl::BadArgumentError,
                                        QStringLiteral("the bitmap is not of the region's size"));
    }
    if (image.isNull() || region.isEmpty()) {
        return platform::gl::setGLError(error, platform::gl::BadArgumentError,
                                        QStringLiteral("nothing to render: a null image or an empty region"));
    }
    if (!m_resources->prepare(error)) {
        return false;
    }
    // Renders into a pooled RGBA8 framebuffer and reads it back into the bitmap. The framebuffer
    // goes back to the pool whether or not the render succeeded.
    Framebuffer out = m_resources->pool.acquire(QSize(region.width, region.height), TextureFormat::Rgba8, error);
    if (out.isNull()) {
        return false;
    }
    // The bitmap's layout decides whether the GPU stores premultiplied or straight alpha, so the
    // stored form matches the bitmap.
    const bool premultiplied = isPremultiplied(target.layout());
    const bool done = render(image, region, out, premultiplied, error) && out.readInto(target, {}, error);
    m_resources->pool.release(std::move(out));
    return done;
}

Bitmap GLEvaluator::render(const Image& image, const IntRect& region, PixelLayout layout, Error* error) {
    if (image.isNull() || region.isEmpty()) {
        platform::gl::setGLError(error, platform::gl::BadArgumentError,
                                 QStringLiteral("nothing to render: a null image or an empty region"));
        return {};
    }
    // Uninitialised is enough, since a successful render writes every pixel of the region.
    Bitmap target(region.width, region.height, layout, Bitmap::Contents::Uninitialised);
    if (!render(image, region, target, error)) {
        return {};
    }
    return target;
}

Bitmap GLEvaluator::render(const Image& image, PixelLayout layout, Error* error) {
    // An image without bounds has no rect to render; otherwise its whole extent, made integral, is
    // rendered.
    if (image.isNull() || image.extent().isInfinite()) {
        platform::gl::setGLError(error, platform::gl::BadArgumentError,
                                 QStringLiteral("nothing to render: a null image or one without bounds"));
        return {};
    }
    return render(image, image.extent().integral(), layout, error);
}

} // namespace imaging
