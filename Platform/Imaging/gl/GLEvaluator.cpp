#include "GLEvaluator.h"

#include "AxisFilter.h"
#include "ContextInfo.h"
#include "Framebuffer.h"
#include "GLError.h"
#include "GLEvaluatorShaders.h"
#include "GLFramebufferPool.h"
#include "Node.h"
#include "ResourceCollector.h"
#include "ShaderProgram.h"
#include "Texture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace imaging {

using platform::Error;
using platform::gl::Framebuffer;
using platform::gl::GLObject;
using platform::gl::ObjectKind;
using platform::gl::ShaderProgram;
using platform::gl::Texture;
using platform::gl::TextureFormat;

namespace {

// Intermediate results: half floats keep eleven bits, far beyond the 8-bit results, at half
// the memory traffic of full floats. Row prefix sums grow to thousands and need full floats.
constexpr TextureFormat intermediateFormat = TextureFormat::Rgba32F;
constexpr TextureFormat sumFormat = TextureFormat::Rgba32F;

// Units the extra tables of a pass are bound to (inputs take 0, 1 and 2).
constexpr int tapsUnit = 3;
constexpr int weightsUnit = 4;

constexpr double kLimit = double(1 << 28);

// The pixels a node defines: those whose centre lies inside its extent (as CpuEvaluator).
IntRect pixelRect(const Rect& e)
{
    if (e.isEmpty())
        return {};
    const double x0 = std::ceil(std::clamp(e.minX(), -kLimit, kLimit) - 0.5);
    const double y0 = std::ceil(std::clamp(e.minY(), -kLimit, kLimit) - 0.5);
    const double x1 = std::ceil(std::clamp(e.maxX(), -kLimit, kLimit) - 0.5);
    const double y1 = std::ceil(std::clamp(e.maxY(), -kLimit, kLimit) - 0.5);
    if (x1 <= x0 || y1 <= y0)
        return {};
    return {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
}

void clampSpan(int lo, int hi, int min, int max, int& outLo, int& outHi)
{
    outLo = std::clamp(lo, min, max - 1);
    outHi = std::clamp(hi - 1, min, max - 1) + 1;
}

IntRect clampRect(const IntRect& d, const IntRect& to)
{
    if (d.isEmpty() || to.isEmpty())
        return {};
    IntRect r;
    int x1 = 0;
    int y1 = 0;
    clampSpan(d.x, d.maxX(), to.x, to.maxX(), r.x, x1);
    clampSpan(d.y, d.maxY(), to.y, to.maxY(), r.y, y1);
    r.width = x1 - r.x;
    r.height = y1 - r.y;
    return r;
}

bool isWholePixelMove(const AffineTransform& t)
{
    return t.b == 0 && t.c == 0 && std::abs(t.a) == 1 && std::abs(t.d) == 1 && std::floor(t.tx) == t.tx
        && std::floor(t.ty) == t.ty;
}

QSize sizeOf(const IntRect& r) { return QSize(r.width, r.height); }

// One node of the recipe with what this render needs of it.
struct Step {
    const Node* node = nullptr;
    NodeKind kind = NodeKind::Source;
    std::vector<int> inputs;
    int consumers = 0;
    IntRect pixels;
    IntRect demand;
    AffineTransform inverse;
    bool separableAffine = false;
    bool bilinearAffine = false;
    IntRect covered; // translate-and-scale: the pixels the moved input covers
    std::unique_ptr<AxisFilter> fx;
    std::unique_ptr<AxisFilter> fy;
    std::vector<int> discHalfWidths;
    // The result: texels of `rect` (empty when nothing was needed).
    Framebuffer result;
    IntRect rect;
};

// What a pass reads as one of its inputs.
struct PassInput {
    const Texture* texture = nullptr;
    IntRect rect;
};

struct CachedSource {
    std::weak_ptr<const Bitmap> bitmap;
    const Bitmap* address = nullptr;
    Texture texture;
};

} // namespace

// What an evaluator keeps in its context between renders.
class GLEvaluatorResources {
public:
    void* context = nullptr;
    std::array<ShaderProgram, std::size_t(GLPass::Count)> programs;
    GLObject vertexArray;
    GLFramebufferPool pool;
    std::vector<CachedSource> sources;

    bool prepare(Error* error);
    const ShaderProgram* program(GLPass pass, Error* error);
    const Texture* sourceTexture(const std::shared_ptr<const Bitmap>& bitmap, Error* error);
};

bool GLEvaluatorResources::prepare(Error* error)
{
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
        GLuint name = 0;
        glGenVertexArrays(1, &name);
        vertexArray = GLObject(ObjectKind::VertexArray, name);
        context = current;
    }
    // Forget pictures whose bitmaps are gone.
    sources.erase(std::remove_if(sources.begin(), sources.end(),
                                 [](const CachedSource& s) { return s.bitmap.expired(); }),
                  sources.end());
    return true;
}

const ShaderProgram* GLEvaluatorResources::program(GLPass pass, Error* error)
{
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

const Texture* GLEvaluatorResources::sourceTexture(const std::shared_ptr<const Bitmap>& bitmap, Error* error)
{
    for (CachedSource& cached : sources) {
        if (cached.address == bitmap.get() && cached.bitmap.lock() == bitmap) {
            return &cached.texture;
        }
    }
    Texture texture = Texture::create(QSize(bitmap->width(), bitmap->height()), platform::gl::TextureTarget::Rectangle,
                                      error);
    if (texture.isNull() || !texture.upload(*bitmap, -1, error)) {
        return nullptr;
    }
    // A few pictures are kept: a live picture is drawn several times, a capture once.
    constexpr std::size_t kept = 8;
    if (sources.size() >= kept) {
        sources.erase(sources.begin());
    }
    sources.push_back(CachedSource{bitmap, bitmap.get(), std::move(texture)});
    return &sources.back().texture;
}

namespace {

// One render: the plan of the recipe's steps and the passes that compute them.
class Plan {
public:
    Plan(GLEvaluatorResources& resources, const Image& image, const IntRect& region)
        : m_res(resources), m_region(region)
    {
        m_root = add(image.node());
        for (Step& s : m_steps) {
            for (int in : s.inputs) {
                ++m_steps[std::size_t(in)].consumers;
            }
        }
        propagateDemand();
    }

    // Computes every step, then stores the region into target (8-bit, top row first).
    bool run(Framebuffer& target, bool straight, Error* error);

private:
    int add(const Node* node);
    void propagateDemand();
    IntRect inputDemand(Step& s, int edge);
    bool compute(int index, Error* error);
    void consumed(int index);

    PassInput inputOf(int index) const
    {
        const Step& s = m_steps[std::size_t(index)];
        return PassInput{s.result.isNull() ? nullptr : &s.result.texture(), s.result.isNull() ? IntRect{} : s.rect};
    }
    const ShaderProgram* begin(GLPass pass, Framebuffer& target, const IntRect& rect,
                               std::initializer_list<PassInput> inputs, Error* error);
    void draw();
    bool newResult(Step& s, const IntRect& rect, Error* error);
    bool separable(const PassInput& input, const AxisFilter& fx, const AxisFilter& fy, Framebuffer& out,
                   const IntRect& outRect, Error* error);
    bool axisPass(const PassInput& input, const AxisFilter& filter, int axis, Framebuffer& out, const IntRect& outRect,
                  Error* error);
    bool disc(Step& s, Error* error);
    bool clearResult(Step& s, Error* error);

    GLEvaluatorResources& m_res;
    IntRect m_region;
    std::vector<Step> m_steps;
    std::unordered_map<const Node*, int> m_index;
    int m_root = -1;
};

int Plan::add(const Node* node)
{
    if (auto it = m_index.find(node); it != m_index.end()) {
        return it->second;
    }
    std::vector<int> inputs;
    for (const Image& input : node->inputs()) {
        inputs.push_back(add(input.node()));
    }
    Step s;
    s.node = node;
    s.kind = node->kind();
    s.inputs = std::move(inputs);
    s.pixels = pixelRect(node->extent());
    if (s.kind == NodeKind::AffineTransform) {
        const AffineTransform& t = node->as<params::Affine>().transform;
        s.inverse = t.inverted();
        if (!isWholePixelMove(t)) {
            s.separableAffine = t.isAxisAligned();
            s.bilinearAffine = !s.separableAffine;
        }
    }
    if (s.kind == NodeKind::TranslateAndScale) {
        const Rect& inExtent = node->inputs().front().extent();
        const AffineTransform t = node->as<params::TranslateAndScale>().transform({inExtent.x(), inExtent.y()});
        s.inverse = t.inverted();
        s.covered = intersected(s.pixels, pixelRect(t.mapRect(inExtent)));
    }
    m_steps.push_back(std::move(s));
    const int index = int(m_steps.size()) - 1;
    m_index.emplace(node, index);
    return index;
}

void Plan::propagateDemand()
{
    Step& root = m_steps[std::size_t(m_root)];
    root.demand = intersected(m_region, root.pixels);
    // Inputs come before their consumers: walking backwards finishes a step's demand before
    // it is passed on.
    for (int i = int(m_steps.size()) - 1; i >= 0; --i) {
        Step& s = m_steps[std::size_t(i)];
        if (s.demand.isEmpty()) {
            continue;
        }
        for (int e = 0; e < int(s.inputs.size()); ++e) {
            Step& in = m_steps[std::size_t(s.inputs[std::size_t(e)])];
            const IntRect need = intersected(inputDemand(s, e), in.pixels);
            in.demand = united(in.demand, need);
        }
    }
}

IntRect Plan::inputDemand(Step& s, int edge)
{
    const IntRect& d = s.demand;
    const Step& in = m_steps[std::size_t(s.inputs[std::size_t(edge)])];
    const IntRect& ip = in.pixels;
    if (ip.isEmpty()) {
        return {};
    }
    auto filterDemand = [](const AxisFilter& fx, const AxisFilter& fy) {
        return IntRect{fx.inputFirst(), fy.inputFirst(), fx.inputEnd() - fx.inputFirst(),
                       fy.inputEnd() - fy.inputFirst()};
    };
    switch (s.kind) {
    case NodeKind::AffineTransform: {
        if (s.separableAffine) {
            const AffineTransform& t = s.node->as<params::Affine>().transform;
            s.fx = std::make_unique<AxisFilter>(AxisFilter::Kernel::Tent, t.a, t.tx, d.x, d.width, ip.x, ip.maxX());
            s.fy = std::make_unique<AxisFilter>(AxisFilter::Kernel::Tent, t.d, t.ty, d.y, d.height, ip.y, ip.maxY());
            return filterDemand(*s.fx, *s.fy);
        }
        const IntRect box = s.inverse.mapRect(Rect::from(d)).integral();
        return clampRect(s.bilinearAffine ? outset(box, 1, 1) : box, ip);
    }
    case NodeKind::Clamp:
        return clampRect(d, ip);
    case NodeKind::TranslateAndScale: {
        const IntRect v = intersected(d, s.covered);
        if (v.isEmpty()) {
            return {};
        }
        const AffineTransform t = s.inverse.inverted();
        s.fx = std::make_unique<AxisFilter>(AxisFilter::Kernel::Tent, t.a, t.tx, v.x, v.width, ip.x, ip.maxX());
        s.fy = std::make_unique<AxisFilter>(AxisFilter::Kernel::Tent, t.d, t.ty, v.y, v.height, ip.y, ip.maxY());
        return filterDemand(*s.fx, *s.fy);
    }
    case NodeKind::LanczosScale: {
        const auto& p = s.node->as<params::LanczosScale>();
        s.fx = std::make_unique<AxisFilter>(AxisFilter::Kernel::Lanczos3, p.scale * p.aspectRatio, 0.0, d.x, d.width,
                                            ip.x, ip.maxX());
        s.fy = std::make_unique<AxisFilter>(AxisFilter::Kernel::Lanczos3, p.scale, 0.0, d.y, d.height, ip.y, ip.maxY());
        return filterDemand(*s.fx, *s.fy);
    }
    case NodeKind::UnsharpMask: {
        const double sigma = s.node->as<params::UnsharpMask>().radius;
        const IntRect inner = intersected(d, ip);
        if (inner.isEmpty()) {
            return {};
        }
        s.fx = std::make_unique<AxisFilter>(AxisFilter::Kernel::Gaussian, 1.0, 0.0, inner.x, inner.width, ip.x,
                                            ip.maxX(), sigma);
        s.fy = std::make_unique<AxisFilter>(AxisFilter::Kernel::Gaussian, 1.0, 0.0, inner.y, inner.height, ip.y,
                                            ip.maxY(), sigma);
        return filterDemand(*s.fx, *s.fy);
    }
    case NodeKind::DiscBlur: {
        const double r = s.node->as<params::DiscBlur>().radius;
        const int R = int(std::floor(r));
        s.discHalfWidths.clear();
        for (int dy = -R; dy <= R; ++dy) {
            s.discHalfWidths.push_back(int(std::floor(std::sqrt(std::max(0.0, r * r - double(dy) * dy)))));
        }
        return outset(d, R, R);
    }
    default:
        return d; // pointwise
    }
}

const ShaderProgram* Plan::begin(GLPass pass, Framebuffer& target, const IntRect& rect,
                                 std::initializer_list<PassInput> inputs, Error* error)
{
    const ShaderProgram* program = m_res.program(pass, error);
    if (!program) {
        return nullptr;
    }
    target.bind();
    program->use();
    glUniform2i(program->uniform("outputOrigin"), rect.x, rect.y);
    int unit = 0;
    for (const PassInput& input : inputs) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_RECTANGLE, input.texture ? input.texture->id() : 0);
        const IntRect r = input.texture ? input.rect : IntRect{};
        const QByteArray name = "inputRect" + QByteArray::number(unit);
        glUniform4i(program->uniform(name.constData()), r.x, r.y, r.width, r.height);
        ++unit;
    }
    return program;
}

void Plan::draw()
{
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

bool Plan::newResult(Step& s, const IntRect& rect, Error* error)
{
    s.result = m_res.pool.acquire(sizeOf(rect), intermediateFormat, error);
    s.rect = rect;
    return !s.result.isNull();
}

bool Plan::clearResult(Step& s, Error* error)
{
    if (!newResult(s, s.demand, error)) {
        return false;
    }
    s.result.bind();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    return true;
}

bool Plan::axisPass(const PassInput& input, const AxisFilter& filter, int axis, Framebuffer& out,
                    const IntRect& outRect, Error* error)
{
    // The filter's taps and weights as two small float tables, so that the passes use exactly
    // the processor's weights.
    const int outputs = filter.outputCount();
    int widest = 1;
    for (int i = 0; i < outputs; ++i) {
        widest = std::max(widest, filter.count(i));
    }
    std::vector<float> taps(std::size_t(outputs) * 2);
    std::vector<float> weights(std::size_t(outputs) * std::size_t(widest), 0.0f);
    for (int i = 0; i < outputs; ++i) {
        taps[std::size_t(i) * 2] = float(filter.first(i));
        taps[std::size_t(i) * 2 + 1] = float(filter.count(i));
        std::copy(filter.weights(i), filter.weights(i) + filter.count(i),
                  weights.begin() + std::ptrdiff_t(i) * widest);
    }
    Texture tapTable = Texture::create(QSize(outputs, 1), TextureFormat::Rg32F);
    Texture weightTable = Texture::create(QSize(widest, outputs), TextureFormat::R32F);
    if (tapTable.isNull() || weightTable.isNull() || !tapTable.uploadFloats(taps.data(), error)
        || !weightTable.uploadFloats(weights.data(), error)) {
        return platform::gl::setGLError(error, platform::gl::BadArgumentError,
                                        QStringLiteral("the resampling tables of %1 outputs and %2 taps do not fit")
                                            .arg(outputs)
                                            .arg(widest));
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
    draw();
    return true;
}

bool Plan::separable(const PassInput& input, const AxisFilter& fx, const AxisFilter& fy, Framebuffer& out,
                     const IntRect& outRect, Error* error)
{
    if (fy.inputEnd() <= fy.inputFirst() || fx.inputEnd() <= fx.inputFirst()) {
        out.bind();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        return true;
    }
    // Horizontal pass over every input row the vertical taps read, then the vertical pass.
    const IntRect horizontalRect{outRect.x, fy.inputFirst(), outRect.width, fy.inputEnd() - fy.inputFirst()};
    Framebuffer horizontal = m_res.pool.acquire(sizeOf(horizontalRect), intermediateFormat, error);
    if (horizontal.isNull()) {
        return false;
    }
    const bool done = axisPass(input, fx, 0, horizontal, horizontalRect, error)
        && axisPass(PassInput{&horizontal.texture(), horizontalRect}, fy, 1, out, outRect, error);
    m_res.pool.release(std::move(horizontal));
    return done;
}

bool Plan::disc(Step& s, Error* error)
{
    const IntRect d = s.demand;
    const int R = int(s.discHalfWidths.size() / 2);
    // Inclusive prefix sums of each input row from the left edge of the padded span on,
    // doubling the reach each step (two framebuffers in turn); each disc row is then the
    // difference of two sums, as the processor computes it.
    const IntRect span{d.x - R, d.y - R, d.width + 2 * R, d.height + 2 * R};
    Framebuffer sums[2] = {m_res.pool.acquire(sizeOf(span), sumFormat, error),
                           m_res.pool.acquire(sizeOf(span), sumFormat, error)};
    if (sums[0].isNull() || sums[1].isNull()) {
        return false;
    }
    PassInput from = inputOf(s.inputs[0]);
    int current = 0;
    for (int step = 1; step < span.width || step == 1; step *= 2) {
        const ShaderProgram* program = begin(GLPass::PrefixStep, sums[current], span, {from}, error);
        if (!program) {
            return false;
        }
        glUniform1i(program->uniform("step"), step);
        glUniform1i(program->uniform("rowStart"), span.x);
        draw();
        from = PassInput{&sums[current].texture(), span};
        current = 1 - current;
    }
    std::vector<float> halfWidths(s.discHalfWidths.begin(), s.discHalfWidths.end());
    Texture table = Texture::create(QSize(int(halfWidths.size()), 1), TextureFormat::R32F);
    if (table.isNull() || !table.uploadFloats(halfWidths.data(), error)) {
        return false;
    }
    int taps = 0;
    for (int h : s.discHalfWidths) {
        taps += 2 * h + 1;
    }
    if (!newResult(s, d, error)) {
        return false;
    }
    const ShaderProgram* program = begin(GLPass::Disc, s.result, d, {from}, error);
    if (!program) {
        return false;
    }
    glActiveTexture(GL_TEXTURE0 + tapsUnit);
    glBindTexture(GL_TEXTURE_RECTANGLE, table.id());
    glUniform1i(program->uniform("radius"), R);
    glUniform1f(program->uniform("norm"), 1.0f / float(taps));
    draw();
    m_res.pool.release(std::move(sums[0]));
    m_res.pool.release(std::move(sums[1]));
    return true;
}

bool Plan::compute(int index, Error* error)
{
    Step& s = m_steps[std::size_t(index)];
    const IntRect d = s.demand;
    const PassInput in0 = s.inputs.empty() ? PassInput{} : inputOf(s.inputs[0]);
    const IntRect inPixels = s.inputs.empty() ? IntRect{} : m_steps[std::size_t(s.inputs[0])].pixels;

    // A pointwise pass of the step's own kind over its demand.
    auto pointwise = [&](GLPass pass, std::initializer_list<PassInput> inputs) -> const ShaderProgram* {
        if (!newResult(s, d, error)) {
            return nullptr;
        }
        return begin(pass, s.result, d, inputs, error);
    };

    switch (s.kind) {
    case NodeKind::Source: {
        const auto& bitmap = s.node->as<params::Source>().bitmap;
        const Texture* picture = m_res.sourceTexture(bitmap, error);
        if (!picture) {
            return false;
        }
        const ShaderProgram* p = pointwise(GLPass::Source, {PassInput{picture, IntRect{0, 0, bitmap->width(), bitmap->height()}}});
        if (!p) {
            return false;
        }
        glUniform1i(p->uniform("pictureHeight"), bitmap->height());
        glUniform1i(p->uniform("premultiplied"), isPremultiplied(bitmap->layout()) ? 1 : 0);
        break;
    }
    case NodeKind::Checkerboard: {
        const auto& c = s.node->as<params::Checkerboard>();
        const ShaderProgram* p = pointwise(GLPass::Checkerboard, {});
        if (!p) {
            return false;
        }
        glUniform2f(p->uniform("center"), float(c.center.x), float(c.center.y));
        glUniform1f(p->uniform("squareWidth"), float(c.width));
        glUniform4f(p->uniform("colour0"), c.color0.r, c.color0.g, c.color0.b, c.color0.a);
        glUniform4f(p->uniform("colour1"), c.color1.r, c.color1.g, c.color1.b, c.color1.a);
        break;
    }
    case NodeKind::Crop:
        if (!pointwise(GLPass::Copy, {in0})) {
            return false;
        }
        break;
    case NodeKind::Clamp: {
        const ShaderProgram* p = pointwise(GLPass::Clamp, {in0});
        if (!p) {
            return false;
        }
        glUniform4i(p->uniform("clampRect"), inPixels.x, inPixels.y, inPixels.width, inPixels.height);
        break;
    }
    case NodeKind::AffineTransform: {
        if (s.separableAffine) {
            return newResult(s, d, error) && separable(in0, *s.fx, *s.fy, s.result, d, error);
        }
        const GLPass pass = s.bilinearAffine ? GLPass::AffineBilinear : GLPass::AffineWhole;
        const ShaderProgram* p = pointwise(pass, {in0});
        if (!p) {
            return false;
        }
        const AffineTransform& inv = s.inverse;
        glUniform2f(p->uniform("inverseX"), float(inv.a), float(inv.c));
        glUniform2f(p->uniform("inverseY"), float(inv.b), float(inv.d));
        glUniform2f(p->uniform("inverseT"), float(inv.tx), float(inv.ty));
        if (s.bilinearAffine) {
            const Rect& e = s.node->inputs().front().extent();
            glUniform4f(p->uniform("inputExtent"), float(std::clamp(e.minX(), -kLimit, kLimit)),
                        float(std::clamp(e.minY(), -kLimit, kLimit)), float(std::clamp(e.maxX(), -kLimit, kLimit)),
                        float(std::clamp(e.maxY(), -kLimit, kLimit)));
        }
        break;
    }
    case NodeKind::LanczosScale:
        return newResult(s, d, error) && separable(in0, *s.fx, *s.fy, s.result, d, error);
    case NodeKind::TranslateAndScale: {
        const IntRect v = intersected(d, s.covered);
        if (v.isEmpty() || !s.fx) {
            return clearResult(s, error);
        }
        if (v == d) {
            return newResult(s, d, error) && separable(in0, *s.fx, *s.fy, s.result, d, error);
        }
        // Resampled where the moved picture reaches, transparent elsewhere.
        Framebuffer moved = m_res.pool.acquire(sizeOf(v), intermediateFormat, error);
        if (moved.isNull() || !separable(in0, *s.fx, *s.fy, moved, v, error)) {
            return false;
        }
        const bool placed = pointwise(GLPass::Copy, {PassInput{&moved.texture(), v}}) != nullptr;
        if (placed) {
            draw();
        }
        m_res.pool.release(std::move(moved));
        return placed;
    }
    case NodeKind::ColorMatrix: {
        const auto& m = s.node->as<params::ColorMatrix>();
        const ShaderProgram* p = pointwise(GLPass::ColorMatrix, {in0});
        if (!p) {
            return false;
        }
        glUniform4f(p->uniform("rowR"), m.red.x, m.red.y, m.red.z, m.red.w);
        glUniform4f(p->uniform("rowG"), m.green.x, m.green.y, m.green.z, m.green.w);
        glUniform4f(p->uniform("rowB"), m.blue.x, m.blue.y, m.blue.z, m.blue.w);
        glUniform4f(p->uniform("rowA"), m.alpha.x, m.alpha.y, m.alpha.z, m.alpha.w);
        glUniform4f(p->uniform("bias"), m.bias.x, m.bias.y, m.bias.z, m.bias.w);
        break;
    }
    case NodeKind::Gamma: {
        const ShaderProgram* p = pointwise(GLPass::Gamma, {in0});
        if (!p) {
            return false;
        }
        glUniform1f(p->uniform("power"), float(s.node->as<params::Gamma>().power));
        break;
    }
    case NodeKind::ColorControls: {
        const auto& c = s.node->as<params::ColorControls>();
        const ShaderProgram* p = pointwise(GLPass::ColorControls, {in0});
        if (!p) {
            return false;
        }
        glUniform1f(p->uniform("saturation"), float(c.saturation));
        glUniform1f(p->uniform("brightness"), float(c.brightness));
        glUniform1f(p->uniform("contrast"), float(c.contrast));
        break;
    }
    case NodeKind::UnsharpMask: {
        const IntRect inner = intersected(d, inPixels);
        if (inner.isEmpty() || !s.fx) {
            return clearResult(s, error);
        }
        Framebuffer blurred = m_res.pool.acquire(sizeOf(inner), intermediateFormat, error);
        if (blurred.isNull() || !separable(in0, *s.fx, *s.fy, blurred, inner, error)) {
            return false;
        }
        const ShaderProgram* p = pointwise(GLPass::UnsharpCombine, {in0, PassInput{&blurred.texture(), inner}});
        if (p) {
            glUniform1f(p->uniform("intensity"), float(s.node->as<params::UnsharpMask>().intensity));
            glUniform4i(p->uniform("inner"), inner.x, inner.y, inner.width, inner.height);
            draw();
        }
        m_res.pool.release(std::move(blurred));
        return p != nullptr;
    }
    case NodeKind::DiscBlur:
        return disc(s, error);
    case NodeKind::ChromaKey: {
        const auto& k = s.node->as<params::ChromaKey>();
        const ShaderProgram* p = pointwise(GLPass::ChromaKey, {in0, inputOf(s.inputs[1])});
        if (!p) {
            return false;
        }
        glUniform3f(p->uniform("key"), k.key.r, k.key.g, k.key.b);
        glUniform1f(p->uniform("inner"), float(k.range * k.range));
        glUniform1f(p->uniform("outer"), float((k.range + k.feather) * (k.range + k.feather)));
        break;
    }
    case NodeKind::SourceOver:
        if (!pointwise(GLPass::SourceOver, {in0, inputOf(s.inputs[1])})) {
            return false;
        }
        break;
    case NodeKind::FakeMiniature: {
        const auto& f = s.node->as<params::FakeMiniature>();
        const Rect& e = s.node->extent();
        const ShaderProgram* p =
            pointwise(GLPass::FakeMiniature, {in0, inputOf(s.inputs[1]), inputOf(s.inputs[2])});
        if (!p) {
            return false;
        }
        const double ax = f.vector0.x * e.width();
        const double ay = f.vector0.y * e.height();
        const double dx = f.vector1.x * e.width() - ax;
        const double dy = f.vector1.y * e.height() - ay;
        const double len = std::hypot(dx, dy);
        const bool sharpOnly = !(len > 1e-6) || !std::isfinite(len);
        const double D = std::max(1.0, (0.7 * e.height() - 30.0) / 3.0 * (f.blurDistance - 0.5) + 30.0);
        glUniform1i(p->uniform("sharpOnly"), sharpOnly ? 1 : 0);
        glUniform2f(p->uniform("origin"), float(e.x()), float(e.y()));
        glUniform2f(p->uniform("pointA"), float(ax), float(ay));
        glUniform2f(p->uniform("scaledDirection"), sharpOnly ? 0.0f : float(dx / (len * D)),
                    sharpOnly ? 0.0f : float(dy / (len * D)));
        break;
    }
    }
    draw();
    return true;
}

void Plan::consumed(int index)
{
    Step& s = m_steps[std::size_t(index)];
    if (--s.consumers == 0 && index != m_root) {
        m_res.pool.release(std::move(s.result));
    }
}

bool Plan::run(Framebuffer& target, bool straight, Error* error)
{
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBindVertexArray(m_res.vertexArray.name());
    for (int i = 0; i < int(m_steps.size()); ++i) {
        Step& s = m_steps[std::size_t(i)];
        if (!s.demand.isEmpty() && !compute(i, error)) {
            return false;
        }
        for (int in : s.inputs) {
            consumed(in);
        }
    }
    const ShaderProgram* program = begin(GLPass::Store, target, m_region, {inputOf(m_root)}, error);
    if (!program) {
        return false;
    }
    glUniform1i(program->uniform("top"), m_region.maxY() - 1);
    glUniform1i(program->uniform("straight"), straight ? 1 : 0);
    draw();
    m_res.pool.release(std::move(m_steps[std::size_t(m_root)].result));
    target.setContentsPremultiplied(!straight);
    if (const GLenum code = platform::gl::reportError("GLEvaluator")) {
        return platform::gl::setGLError(error, int(code),
                                        QStringLiteral("OpenGL refused a pass (%1)").arg(platform::gl::errorName(code)));
    }
    return true;
}

// Puts back what the passes change of the context's state.
class StateGuard {
public:
    StateGuard()
    {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_draw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_read);
        glGetIntegerv(GL_VIEWPORT, m_viewport);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &m_vertexArray);
        glGetIntegerv(GL_CURRENT_PROGRAM, &m_program);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &m_activeTexture);
        m_blend = glIsEnabled(GL_BLEND);
        m_scissor = glIsEnabled(GL_SCISSOR_TEST);
    }
    ~StateGuard()
    {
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
    StateGuard(const StateGuard&) = delete;
    StateGuard& operator=(const StateGuard&) = delete;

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

} // namespace

GLEvaluator::GLEvaluator() : m_resources(std::make_unique<GLEvaluatorResources>()) {}

GLEvaluator::~GLEvaluator() = default;

void GLEvaluator::releaseResources()
{
    m_resources->pool.clear();
    m_resources->sources.clear();
}

bool GLEvaluator::render(const Image& image, const IntRect& region, Framebuffer& target, bool premultiplied,
                         Error* error)
{
    if (image.isNull() || region.isEmpty()) {
        return platform::gl::setGLError(error, platform::gl::BadArgumentError,
                                        QStringLiteral("nothing to render: a null image or an empty region"));
    }
    if (target.isNull() || target.size() != QSize(region.width, region.height)
        || target.texture().format() != TextureFormat::Rgba8) {
        return platform::gl::setGLError(error, platform::gl::BadArgumentError,
                                        QStringLiteral("the target is not an 8-bit framebuffer of the region's size"));
    }
    if (!m_resources->prepare(error)) {
        return false;
    }
    StateGuard guard;
    Plan plan(*m_resources, image, region);
    return plan.run(target, !premultiplied, error);
}

bool GLEvaluator::render(const Image& image, const IntRect& region, Bitmap& target, Error* error)
{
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
    Framebuffer out = m_resources->pool.acquire(QSize(region.width, region.height), TextureFormat::Rgba8, error);
    if (out.isNull()) {
        return false;
    }
    const bool premultiplied = isPremultiplied(target.layout());
    const bool done = render(image, region, out, premultiplied, error) && out.readInto(target, {}, error);
    m_resources->pool.release(std::move(out));
    return done;
}

Bitmap GLEvaluator::render(const Image& image, const IntRect& region, PixelLayout layout, Error* error)
{
    if (image.isNull() || region.isEmpty()) {
        platform::gl::setGLError(error, platform::gl::BadArgumentError,
                                 QStringLiteral("nothing to render: a null image or an empty region"));
        return {};
    }
    Bitmap target(region.width, region.height, layout, Bitmap::Contents::Uninitialised);
    if (!render(image, region, target, error)) {
        return {};
    }
    return target;
}

Bitmap GLEvaluator::render(const Image& image, PixelLayout layout, Error* error)
{
    if (image.isNull() || image.extent().isInfinite()) {
        platform::gl::setGLError(error, platform::gl::BadArgumentError,
                                 QStringLiteral("nothing to render: a null image or one without bounds"));
        return {};
    }
    return render(image, image.extent().integral(), layout, error);
}

} // namespace imaging
