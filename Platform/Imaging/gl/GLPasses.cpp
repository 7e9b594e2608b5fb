/*
 * Runs the GPU side of recipe evaluation. GLEvaluatorResources ties the evaluator to one OpenGL
 * context, builds pass and fused programs on first use and caches them, and keeps source bitmaps
 * uploaded as rectangle textures. GLPasses draws each pass as one viewport-covering triangle into
 * pooled 32-bit float framebuffers sized to the output rectangle. Resampling and Gaussian blurs
 * run a horizontal pass into a temporary framebuffer and then a vertical one, while disc blurs
 * build row prefix sums in two alternating framebuffers and difference them. GLPassStateGuard puts
 * back context state that passes change.
 */
#include "GLPasses.h"

#include "ContextInfo.h"
#include "GLError.h"

#include <algorithm>
#include <cmath>

namespace imaging {

using platform::Error;
using platform::gl::Framebuffer;
using platform::gl::GLObject;
using platform::gl::ObjectKind;
using platform::gl::ShaderProgram;
using platform::gl::Texture;
using platform::gl::TextureFormat;

namespace {

// Intermediate results in full floats: half floats (eleven bits) looked ample, but a chroma
// key's ramp magnifies colour errors about fifty times and turned them into 4-step
// differences from the processor. Row prefix sums grow to thousands and need full floats too.
constexpr TextureFormat intermediateFormat = TextureFormat::Rgba32F;
// Both formats are full floats, so prefix-sum framebuffers and intermediates of one size can serve
// each other from the pool.
constexpr TextureFormat sumFormat = TextureFormat::Rgba32F;

// Units the extra tables of a pass are bound to (inputs take 0, 1 and 2).
constexpr int tapsUnit = 3;
// The halfWidths sampler of DiscWide is also set to tapsUnit; no pass reads both a taps table and
// a half-width table, so they share unit 3.
constexpr int weightsUnit = 4;

QSize sizeOf(const IntRect& r) { return QSize(r.width, r.height); }

// The longest kernel the convolution pass takes (its uniform array).
constexpr std::size_t maxKernelSize = 128;

// The weights AxisFilter gives every output of a Gaussian of standard deviation sigma at
// scale 1 (taps at −(S − 1)…S − 1, S = max(1, ⌈3σ⌉), normalised), before edge folding.
std::vector<float> gaussianKernel(double sigma) {
    // Worked: sigma 1.5 gives S = ⌈4.5⌉ = 5 and nine taps at d = −4…4; sigma 0.2 gives S = 1 and
    // the single weight 1. The kernel has 2S − 1 entries.
    const int support = int(std::max(1.0, std::ceil(3.0 * sigma)));
    std::vector<double> w;
    double sum = 0;
    for (int d = -(support - 1); d <= support - 1; ++d) {
        w.push_back(std::exp(-double(d) * d / (2.0 * sigma * sigma)));
        sum += w.back();
    }
    std::vector<float> kernel;
    for (double v : w) {
        // Dividing by the double sum makes the weights add to one before the conversion to float.
        kernel.push_back(float(v / sum));
    }
    return kernel;
}

} // namespace

// Binds the resources to the first context that is current when it is called and refuses any other
// afterwards, because programs, the vertex array, textures and framebuffers exist only in that
// context. Fails with NoContextError when none is current.
bool GLEvaluatorResources::prepare(Error* error) {
    void* current = platform::gl::currentContextHandle();
    if (!current) {
        return platform::gl::setGLError(error, platform::gl::NoContextError,
                                        QStringLiteral("no OpenGL context is current"));
    }
    if (context && context != current) {
        return platform::gl::setGLError(error, platform::gl::BadArgumentError,
                                        QStringLiteral("the evaluator is used in another OpenGL context than its own"));
    }
    if (!context) {
        // Made once per context: the pass vertex shader takes no attributes (its corners come from
        // gl_VertexID), but a core-profile draw still needs a vertex array object bound.
        GLuint name = 0;
        glGenVertexArrays(1, &name);
        vertexArray = GLObject(ObjectKind::VertexArray, name);
        context = current;
    }
    // Pictures whose bitmaps are gone leave their textures for the next pictures of that size
    // (a camera's frames all have one size; a new texture costs more than an upload).
    for (auto it = sources.begin(); it != sources.end();) {
        // An expired weak pointer means the bitmap is gone; its texture becomes a spare, matched
        // later only by size.
        if (it->bitmap.expired()) {
            spareTextures.push_back(std::move(it->texture));
            it = sources.erase(it);
        } else {
            ++it;
        }
    }
    // Between renders a few pictures are kept: a live picture is drawn several times, a
    // capture once. (During a render every picture it reads stays.)
    constexpr std::size_t keptPictures = 8;
    // New pictures are appended, so the front is the oldest: with ten cached, the first two give
    // their textures to the spares.
    while (sources.size() > keptPictures) {
        spareTextures.push_back(std::move(sources.front().texture));
        sources.pop_front();
    }
    constexpr std::size_t keptSpares = 4;
    // Spares are trimmed from the front, dropping the earliest retired textures first, until four
    // remain.
    while (spareTextures.size() > keptSpares) {
        spareTextures.erase(spareTextures.begin());
    }
    return true;
}

// Builds a pass's program on first request and keeps it in the slot indexed by the pass. Sampler
// units are set once at build time: inputs on 0 to 2, taps and halfWidths on unit 3, weights on
// unit 4; later passes only bind textures to those units. A failed build leaves the slot null, so
// the next request tries again.
const ShaderProgram* GLEvaluatorResources::program(GLPass pass, Error* error) {
    ShaderProgram& program = programs[std::size_t(pass)];
    if (program.isNull()) {
        program = ShaderProgram::build(glPassVertexShader(), glPassFragmentShader(pass), error);
        if (program.isNull()) {
            return nullptr;
        }
        program.use();
        glUniform1i(program.uniform("input0"), 0);
        glUniform1i(program.uniform("input1"), 1);
        glUniform1i(program.uniform("input2"), 2);
        glUniform1i(program.uniform("taps"), tapsUnit);
        glUniform1i(program.uniform("halfWidths"), tapsUnit);
        glUniform1i(program.uniform("weights"), weightsUnit);
    }
    return &program;
}

const ShaderProgram* GLEvaluatorResources::fusedProgram(const QByteArray& fragmentSource, Error* error) {
    // Fused programs are keyed by their whole fragment source, so pointwise parts that write the
    // same text share one program; their uniforms are set through setNodeUniforms.
    auto it = fusedPrograms.find(fragmentSource);
    if (it == fusedPrograms.end()) {
        ShaderProgram program = ShaderProgram::build(glPassVertexShader(), fragmentSource, error);
        if (program.isNull()) {
            return nullptr;
        }
        it = fusedPrograms.emplace(fragmentSource, std::move(program)).first;
    }
    return &it->second;
}

const Texture* GLEvaluatorResources::sourceTexture(const std::shared_ptr<const Bitmap>& bitmap, Error* error) {
    for (CachedSource& cached : sources) {
        // A match needs both the address and a live lock on the same bitmap, so a new bitmap
        // allocated where a freed one lived is not given the stale picture.
        if (cached.address == bitmap.get() && cached.bitmap.lock() == bitmap) {
            return &cached.texture;
        }
    }
    const QSize size(bitmap->width(), bitmap->height());
    Texture texture;
    // A spare of exactly the bitmap's size is taken before a new texture is created. On a refused
    // creation or upload the function returns null and caches nothing, so the next call tries
    // again.
    for (auto it = spareTextures.begin(); it != spareTextures.end(); ++it) {
        if (it->size() == size) {
            texture = std::move(*it);
            spareTextures.erase(it);
            break;
        }
    }
    if (texture.isNull()) {
        texture = Texture::create(size, platform::gl::TextureTarget::Rectangle, error);
    }
    if (texture.isNull() || !texture.upload(*bitmap, -1, error)) {
        return nullptr;
    }
    sources.push_back(CachedSource{bitmap, bitmap.get(), std::move(texture)});
    return &sources.back().texture;
}

// Every intermediate is an Rgba32F framebuffer exactly the rectangle's size, taken from the pool.
Framebuffer GLPasses::acquire(const IntRect& rect, Error* error) {
    return m_res.pool.acquire(sizeOf(rect), intermediateFormat, error);
}

void GLPasses::release(Framebuffer framebuffer) { m_res.pool.release(std::move(framebuffer)); }

// A null program passes through so that callers test one result. Otherwise the target is bound,
// the program made current and outputOrigin set to the rectangle's corner, which the shaders add
// to gl_FragCoord to get plane pixels.
const ShaderProgram* GLPasses::use(const ShaderProgram* program, Framebuffer& target, const IntRect& rect) {
    if (program) {
        target.bind();
        program->use();
        glUniform2i(program->uniform("outputOrigin"), rect.x, rect.y);
    }
    return program;
}

// Inputs are bound in list order to units 0, 1, …, each with its rectangle in inputRect<unit>, so
// the first input is input0 of the pass shader.
const ShaderProgram* GLPasses::begin(GLPass pass, Framebuffer& target, const IntRect& rect,
                                     std::initializer_list<GLPassInput> inputs, Error* error) {
    const ShaderProgram* program = use(m_res.program(pass, error), target, rect);
    if (!program) {
        return nullptr;
    }
    int unit = 0;
    for (const GLPassInput& input : inputs) {
        const QByteArray name = "inputRect" + QByteArray::number(unit);
        bindInput(unit++, input, program->uniform(name.constData()));
    }
    return program;
}

const ShaderProgram* GLPasses::beginFused(const QByteArray& fragmentSource, Framebuffer& target, const IntRect& rect,
                                          Error* error) {
    return use(m_res.fusedProgram(fragmentSource, error), target, rect);
}

void GLPasses::bindInput(int unit, const GLPassInput& input, GLint rectUniform) {
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    // A missing texture unbinds the unit and sends an empty rectangle, so every fetch of that
    // input answers transparent black.
    glBindTexture(GL_TEXTURE_RECTANGLE, input.texture ? input.texture->id() : 0);
    const IntRect r = input.texture ? input.rect : IntRect{};
    glUniform4i(rectUniform, r.x, r.y, r.width, r.height);
}

// Uniform names follow the fused shader's renaming: node k's U_name becomes u<k>_name, and every
// node gets u<k>_pixels for its outside test. unit is the caller's next free texture unit and
// advances once per Source node, so several pictures in one fused program get distinct units.
// Returns false only when a picture cannot be uploaded.
bool GLPasses::setNodeUniforms(const ShaderProgram& program, int k, const RecipeStep& s, const IntRect& inputPixels,
                               int& unit, Error* error) {
    const QByteArray u = "u" + QByteArray::number(k) + "_";
    auto at = [&](const char* name) { return program.uniform((u + name).constData()); };
    glUniform4i(at("pixels"), s.pixels.x, s.pixels.y, s.pixels.width, s.pixels.height);
    switch (s.kind) {
    case NodeKind::Source: {
        const auto& bitmap = s.node->as<params::Source>().bitmap;
        const Texture* picture = m_res.sourceTexture(bitmap, error);
        if (!picture) {
            return false;
        }
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_RECTANGLE, picture->id());
        glUniform1i(at("picture"), unit++);
        glUniform1i(at("height"), bitmap->height());
        glUniform1i(at("premultiplied"), isPremultiplied(bitmap->layout()) ? 1 : 0);
        break;
    }
    case NodeKind::Checkerboard: {
        const auto& c = s.node->as<params::Checkerboard>();
        glUniform2f(at("center"), float(c.center.x), float(c.center.y));
        glUniform1f(at("width"), float(c.width));
        glUniform4f(at("colour0"), c.color0.r, c.color0.g, c.color0.b, c.color0.a);
        glUniform4f(at("colour1"), c.color1.r, c.color1.g, c.color1.b, c.color1.a);
        break;
    }
    case NodeKind::Clamp:
        // Clamp limits reads to the input's pixels: with inputPixels x = 10 and width 5, a read at
        // x = 20 becomes x = 14.
        glUniform4i(at("clamp"), inputPixels.x, inputPixels.y, inputPixels.width, inputPixels.height);
        break;
    case NodeKind::AffineTransform:
        // The inverse maps output pixel centres back to input pixels; its columns are sent as rows
        // so that dot(inverseX, c) is a·x + c·y.
        glUniform2f(at("inverseX"), float(s.inverse.a), float(s.inverse.c));
        glUniform2f(at("inverseY"), float(s.inverse.b), float(s.inverse.d));
        glUniform2f(at("inverseT"), float(s.inverse.tx), float(s.inverse.ty));
        break;
    case NodeKind::ColorMatrix: {
        const auto& m = s.node->as<params::ColorMatrix>();
        glUniform4f(at("rowR"), m.red.x, m.red.y, m.red.z, m.red.w);
        glUniform4f(at("rowG"), m.green.x, m.green.y, m.green.z, m.green.w);
        glUniform4f(at("rowB"), m.blue.x, m.blue.y, m.blue.z, m.blue.w);
        glUniform4f(at("rowA"), m.alpha.x, m.alpha.y, m.alpha.z, m.alpha.w);
        glUniform4f(at("bias"), m.bias.x, m.bias.y, m.bias.z, m.bias.w);
        break;
    }
    case NodeKind::Gamma:
        glUniform1f(at("power"), float(s.node->as<params::Gamma>().power));
        break;
    case NodeKind::ColorControls: {
        const auto& c = s.node->as<params::ColorControls>();
        glUniform1f(at("saturation"), float(c.saturation));
        glUniform1f(at("brightness"), float(c.brightness));
        glUniform1f(at("contrast"), float(c.contrast));
        break;
    }
    case NodeKind::ChromaKey: {
        const auto& key = s.node->as<params::ChromaKey>();
        glUniform3f(at("key"), key.key.r, key.key.g, key.key.b);
        // Range and feather are squared here so the shader compares squared colour distances
        // without a square root: range 0.1 and feather 0.1 give inner 0.01 and outer 0.04, and a
        // squared distance of 0.025 lands halfway up the ramp.
        glUniform1f(at("inner"), float(key.range * key.range));
        glUniform1f(at("outer"), float((key.range + key.feather) * (key.range + key.feather)));
        break;
    }
    case NodeKind::FakeMiniature: {
        const auto& f = s.node->as<params::FakeMiniature>();
        const Rect& e = s.node->extent();
        // The focus points are fractions of the extent turned into pixels; scaledDirection is the
        // unit direction from the first point to the second divided by D, so the shader's cross
        // product gives the distance from the focus line in units of D.
        const double ax = f.vector0.x * e.width();
        const double ay = f.vector0.y * e.height();
        const double dx = f.vector1.x * e.width() - ax;
        const double dy = f.vector1.y * e.height() - ay;
        const double len = std::hypot(dx, dy);
        // Coincident or non-finite focus points leave only the sharp input in use.
        const bool sharpOnly = !(len > 1e-6) || !std::isfinite(len);
        // D is the distance at which the third input is fully used, with the second at its peak at
        // D / 2: for a 1000-pixel-high extent, blurDistance 0.5 gives D = 30 and 1.0 gives (700 −
        // 30) / 3 · 0.5 + 30 ≈ 141.7; it never falls below 1.
        const double D = std::max(1.0, (0.7 * e.height() - 30.0) / 3.0 * (f.blurDistance - 0.5) + 30.0);
        glUniform1i(at("sharpOnly"), sharpOnly ? 1 : 0);
        glUniform2f(at("origin"), float(e.x()), float(e.y()));
        glUniform2f(at("pointA"), float(ax), float(ay));
        glUniform2f(at("scaledDirection"), sharpOnly ? 0.0f : float(dx / (len * D)),
                    sharpOnly ? 0.0f : float(dy / (len * D)));
        break;
    }
    default:
        break;
    }
    return true;
}

// Vertex IDs 0, 1 and 2 place corners at (−1, −1), (3, −1) and (−1, 3), one triangle covering the
// whole viewport, so each output pixel runs the fragment shader once.
void GLPasses::draw() { glDrawArrays(GL_TRIANGLES, 0, 3); }

// Transparent black, the value of pixels with nothing to read.
void GLPasses::clear(Framebuffer& target) {
    target.bind();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Taps table: one Rg32F texel (first, count) per output index counted from outputStart. Weights
// table: one row per output, four weights to a texel, zero padded; with widest 6, packed is 2 and
// an output of 5 taps fills (w0…w3) and (w4, 0, 0, 0).
bool GLPasses::axisPass(const GLPassInput& input, const AxisFilter& filter, int axis, Framebuffer& out,
                        const IntRect& outRect, Error* error) {
    // The filter's taps and weights as two small float tables, so that the passes use exactly
    // the processor's weights.
    const int outputs = filter.outputCount();
    int widest = 1;
    for (int i = 0; i < outputs; ++i) {
        widest = std::max(widest, filter.count(i));
    }
    const int packed = (widest + 3) / 4; // four weights per texel
    std::vector<float> taps(std::size_t(outputs) * 2);
    std::vector<float> weights(std::size_t(outputs) * std::size_t(packed) * 4, 0.0f);
    for (int i = 0; i < outputs; ++i) {
        taps[std::size_t(i) * 2] = float(filter.first(i));
        taps[std::size_t(i) * 2 + 1] = float(filter.count(i));
        std::copy(filter.weights(i), filter.weights(i) + filter.count(i),
                  weights.begin() + std::ptrdiff_t(i) * packed * 4);
    }
    // Creation gets no error pointer; a refused creation or upload is reported as one BadArgument
    // error naming the table sizes.
    Texture tapTable = Texture::create(QSize(outputs, 1), TextureFormat::Rg32F);
    Texture weightTable = Texture::create(QSize(packed, outputs), TextureFormat::Rgba32F);
    if (tapTable.isNull() || weightTable.isNull() || !tapTable.uploadFloats(taps.data(), error)
        || !weightTable.uploadFloats(weights.data(), error)) {
        return platform::gl::setGLError(
            error, platform::gl::BadArgumentError,
            QStringLiteral("the resampling tables of %1 outputs and %2 taps do not fit").arg(outputs).arg(widest));
    }
    const ShaderProgram* program = begin(GLPass::Separable, out, outRect, {input}, error);
    if (!program) {
        return false;
    }
    glActiveTexture(GL_TEXTURE0 + tapsUnit);
    glBindTexture(GL_TEXTURE_RECTANGLE, tapTable.id());
    glActiveTexture(GL_TEXTURE0 + weightsUnit);
    glBindTexture(GL_TEXTURE_RECTANGLE, weightTable.id());
    glUniform1i(program->uniform("axis"), axis);
    glUniform1i(program->uniform("outputStart"), filter.outputStart());
    // The tables are locals and are deleted on return, after the draw that reads them has been
    // issued.
    draw();
    return true;
}

bool GLPasses::convolutionPass(const GLPassInput& input, const std::vector<float>& kernel, int axis, int first,
                               int last, Framebuffer& out, const IntRect& outRect, Error* error) {
    // The kernel must have at most 128 entries, the length of the shader's uniform array; first
    // and last are the inclusive input pixels whose values stand in for taps beyond them.
    const ShaderProgram* program = begin(GLPass::Convolution, out, outRect, {input}, error);
    if (!program) {
        return false;
    }
    glUniform1fv(program->uniform("kernel"), GLsizei(kernel.size()), kernel.data());
    glUniform1i(program->uniform("size"), int(kernel.size()));
    glUniform1i(program->uniform("axis"), axis);
    glUniform2i(program->uniform("edges"), first, last);
    draw();
    return true;
}

bool GLPasses::separable(const GLPassInput& input, const AxisFilter& fx, const AxisFilter& fy, Framebuffer& out,
                         const IntRect& outRect, Error* error, const std::vector<float>* kernel, const IntRect& edges) {
    // An absent input, or a filter that reads no input rows or columns, yields a cleared output
    // and still counts as success.
    if (!input.texture || fy.inputEnd() <= fy.inputFirst() || fx.inputEnd() <= fx.inputFirst()) {
        clear(out);
        return true;
    }
    // Horizontal pass over every input row the vertical taps read, then the vertical pass.
    const IntRect horizontalRect{outRect.x, fy.inputFirst(), outRect.width, fy.inputEnd() - fy.inputFirst()};
    Framebuffer horizontal = acquire(horizontalRect, error);
    if (horizontal.isNull()) {
        return false;
    }
    const GLPassInput between{&horizontal.texture(), horizontalRect};
    // With a kernel, both axes run the one Gaussian convolution, edges taken from `edges` (maxX()
    // − 1 and maxY() − 1 being the last pixels); without one, each axis uses its filter's tables.
    // The vertical pass runs only if the horizontal one succeeded.
    const bool done =
        kernel ? convolutionPass(input, *kernel, 0, edges.x, edges.maxX() - 1, horizontal, horizontalRect, error)
                     && convolutionPass(between, *kernel, 1, edges.y, edges.maxY() - 1, out, outRect, error)
               : axisPass(input, fx, 0, horizontal, horizontalRect, error)
                     && axisPass(between, fy, 1, out, outRect, error);
    // The intermediate returns to the pool whether or not the passes succeeded.
    release(std::move(horizontal));
    return done;
}

bool GLPasses::separableWithin(const GLPassInput& input, const AxisFilter& fx, const AxisFilter& fy,
                               const IntRect& part, Framebuffer& out, const IntRect& outRect, Error* error) {
    // Resamples into a framebuffer covering `part`, then copies it into a newly acquired `out` of
    // outRect; the Copy pass reads zero outside `part`, so the rest of outRect is transparent
    // black.
    Framebuffer moved = acquire(part, error);
    bool done = false;
    if (!moved.isNull() && separable(input, fx, fy, moved, part, error)) {
        out = acquire(outRect, error);
        if (!out.isNull() && begin(GLPass::Copy, out, outRect, {GLPassInput{&moved.texture(), part}}, error)) {
            draw();
            done = true;
        }
    }
    release(std::move(moved));
    return done;
}

bool GLPasses::affineBilinear(const GLPassInput& input, const AffineTransform& inverse, const Rect& inputExtent,
                              Framebuffer& out, const IntRect& outRect, Error* error) {
    const ShaderProgram* p = begin(GLPass::AffineBilinear, out, outRect, {input}, error);
    if (!p) {
        return false;
    }
    const Rect& e = inputExtent;
    glUniform2f(p->uniform("inverseX"), float(inverse.a), float(inverse.c));
    glUniform2f(p->uniform("inverseY"), float(inverse.b), float(inverse.d));
    glUniform2f(p->uniform("inverseT"), float(inverse.tx), float(inverse.ty));
    // The extent is clamped to ±kPixelCoordinateLimit so that infinite extents reach the shader as
    // finite floats; samples mapped outside it are transparent black.
    glUniform4f(p->uniform("inputExtent"), float(std::clamp(e.minX(), -kPixelCoordinateLimit, kPixelCoordinateLimit)),
                float(std::clamp(e.minY(), -kPixelCoordinateLimit, kPixelCoordinateLimit)),
                float(std::clamp(e.maxX(), -kPixelCoordinateLimit, kPixelCoordinateLimit)),
                float(std::clamp(e.maxY(), -kPixelCoordinateLimit, kPixelCoordinateLimit)));
    draw();
    return true;
}

bool GLPasses::unsharp(const GLPassInput& input, const IntRect& inputPixels, const AxisFilter& fx, const AxisFilter& fy,
                       double sigma, double intensity, const IntRect& inner, Framebuffer& out, const IntRect& outRect,
                       Error* error) {
    const std::vector<float> kernel = gaussianKernel(sigma);
    // The Gaussian runs as a convolution only when ⌈3σ⌉ ≤ 64, that is length 2S − 1 ≤ 128 (σ up to
    // about 21.3); larger blurs use the fx and fy tables instead.
    const bool fits = kernel.size() <= maxKernelSize;
    Framebuffer blurred = acquire(inner, error);
    bool done = false;
    // The blur covers only `inner`; inputPixels gives the edges whose pixels repeat beyond the
    // input.
    if (!blurred.isNull() && separable(input, fx, fy, blurred, inner, error, fits ? &kernel : nullptr, inputPixels)) {
        out = acquire(outRect, error);
        if (!out.isNull()) {
            // The picture is input0 and the blur input1: the result is c + intensity·(c − blur),
            // alpha clamped to 0…1 and colour to 0…alpha, and zero outside inner.
            if (const ShaderProgram* p = begin(GLPass::UnsharpCombine, out, outRect,
                                               {input, GLPassInput{&blurred.texture(), inner}}, error)) {
                glUniform1f(p->uniform("intensity"), float(intensity));
                glUniform4i(p->uniform("inner"), inner.x, inner.y, inner.width, inner.height);
                draw();
                done = true;
            }
        }
    }
    release(std::move(blurred));
    return done;
}

bool GLPasses::disc(const GLPassInput& input, const std::vector<int>& halfWidths, Framebuffer& out,
                    const IntRect& outRect, Error* error) {
    const IntRect d = outRect;
    // halfWidths holds 2R + 1 entries, one per row offset dy = −R…R at index dy + R; seven entries
    // give R = 3.
    const int R = int(halfWidths.size() / 2);
    // Inclusive prefix sums of each input row from the left edge of the padded span on, the
    // reach growing eightfold each step (two framebuffers in turn); each disc row is then the
    // difference of two sums, as the processor computes it. One more column on the left stays
    // zero: the sum before each row's first pixel.
    const IntRect span{d.x - R - 1, d.y - R, d.width + 2 * R + 1, d.height + 2 * R};
    // Worked: d = (0, 0, 100, 50) and R = 3 give span (−4, −3, 107, 56): R columns on each side
    // plus the zero column at x = −4, and R rows above and below.
    Framebuffer sums[2] = {m_res.pool.acquire(sizeOf(span), sumFormat, error),
                           m_res.pool.acquire(sizeOf(span), sumFormat, error)};
    if (sums[0].isNull() || sums[1].isNull()) {
        return false;
    }
    GLPassInput from = input;
    int current = 0;
    constexpr int radix = 8;
    // Each step widens the summed reach eightfold (8, 64, 512 pixels), so for span width 107 steps
    // 1, 8 and 64 run, and at least one pass always runs. The first reads the input, each later
    // one the framebuffer just written, and `from` ends on the last.
    for (int step = 1; step < span.width || step == 1; step *= radix) {
        const ShaderProgram* program = begin(GLPass::PrefixStep, sums[current], span, {from}, error);
        if (!program) {
            return false;
        }
        glUniform1i(program->uniform("step"), step);
        glUniform1i(program->uniform("radix"), radix);
        glUniform1i(program->uniform("rowStart"), span.x + 1);
        draw();
        from = GLPassInput{&sums[current].texture(), span};
        current = 1 - current;
    }
    // taps counts the disc's pixels, 2h + 1 per row, so norm turns the sum into a mean: half
    // widths {0, 1, 0} give 5.
    int taps = 0;
    for (int h : halfWidths) {
        taps += 2 * h + 1;
    }
    out = acquire(d, error);
    if (out.isNull()) {
        return false;
    }
    // Up to radius 128 the half widths fit a uniform array; beyond, a table.
    constexpr int uniformRadius = 128;
    Texture table;
    // DiscWide's half widths go in one R32F row, bound to unit 3 where its sampler points.
    if (R > uniformRadius) {
        const std::vector<float> widths(halfWidths.begin(), halfWidths.end());
        table = Texture::create(QSize(int(widths.size()), 1), TextureFormat::R32F,
                                platform::gl::TextureTarget::Rectangle, error);
        if (table.isNull() || !table.uploadFloats(widths.data(), error)) {
            return false;
        }
    }
    const GLPass pass = R > uniformRadius ? GLPass::DiscWide : GLPass::Disc;
    const ShaderProgram* program = begin(pass, out, d, {from}, error);
    if (!program) {
        return false;
    }
    if (R > uniformRadius) {
        glActiveTexture(GL_TEXTURE0 + tapsUnit);
        glBindTexture(GL_TEXTURE_RECTANGLE, table.id());
    } else {
        // The uniform array holds 257 = 2·128 + 1 entries, enough for every radius up to
        // uniformRadius.
        glUniform1iv(program->uniform("halfWidths"), GLsizei(halfWidths.size()), halfWidths.data());
    }
    glUniform1i(program->uniform("radius"), R);
    glUniform1f(program->uniform("norm"), 1.0f / float(taps));
    draw();
    // The sums go back to the pool only after the draw that reads them is issued.
    m_res.pool.release(std::move(sums[0]));
    m_res.pool.release(std::move(sums[1]));
    return true;
}

// Records the framebuffer bindings, viewport, vertex array, program, active unit and the blend and
// scissor enables.
GLPassStateGuard::GLPassStateGuard() {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_read);
    glGetIntegerv(GL_VIEWPORT, m_viewport);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &m_vertexArray);
    glGetIntegerv(GL_CURRENT_PROGRAM, &m_program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &m_activeTexture);
    m_blend = glIsEnabled(GL_BLEND);
    m_scissor = glIsEnabled(GL_SCISSOR_TEST);
}

// Restores what the constructor recorded, except that rectangle textures on units 0 to 4 are
// unbound rather than restored, and blend and scissor are only re-enabled, never disabled.
GLPassStateGuard::~GLPassStateGuard() {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(m_draw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(m_read));
    glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
    glBindVertexArray(GLuint(m_vertexArray));
    glUseProgram(GLuint(m_program));
    for (int unit = 0; unit <= weightsUnit; ++unit) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    }
    glActiveTexture(GLenum(m_activeTexture));
    if (m_blend) {
        glEnable(GL_BLEND);
    }
    if (m_scissor) {
        glEnable(GL_SCISSOR_TEST);
    }
}

} // namespace imaging
