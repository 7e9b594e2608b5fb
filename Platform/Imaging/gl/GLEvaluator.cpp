#include "GLEvaluator.h"

#include "AxisFilter.h"
#include "ContextInfo.h"
#include "Framebuffer.h"
#include "GLError.h"
#include "GLEvaluatorShaders.h"
#include "GLFramebufferPool.h"
#include "GLFusedShader.h"
#include "Node.h"
#include "ResourceCollector.h"
#include "ShaderProgram.h"
#include "Texture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <list>
#include <unordered_map>
#include <unordered_set>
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

// Intermediate results in full floats: half floats (eleven bits) looked ample, but a chroma
// key's ramp magnifies colour errors about fifty times and turned them into 4-step
// differences from the processor. Row prefix sums grow to thousands and need full floats too.
constexpr TextureFormat intermediateFormat = TextureFormat::Rgba32F;
constexpr TextureFormat sumFormat = TextureFormat::Rgba32F;

// Units the extra tables of a pass are bound to (inputs take 0, 1 and 2).
constexpr int tapsUnit = 3;
constexpr int weightsUnit = 4;

bool isWholePixelMove(const AffineTransform& t) {
    return t.b == 0 && t.c == 0 && std::abs(t.a) == 1 && std::abs(t.d) == 1 && std::floor(t.tx) == t.tx
           && std::floor(t.ty) == t.ty;
}

QSize sizeOf(const IntRect& r) { return QSize(r.width, r.height); }

// The longest kernel the convolution pass takes (its uniform array).
constexpr std::size_t maxKernelSize = 128;

// The weights AxisFilter gives every output of a Gaussian of standard deviation sigma at
// scale 1 (taps at −(S − 1)…S − 1, S = max(1, ⌈3σ⌉), normalised), before edge folding.
std::vector<float> gaussianKernel(double sigma) {
    const int support = int(std::max(1.0, std::ceil(3.0 * sigma)));
    std::vector<double> w;
    double sum = 0;
    for (int d = -(support - 1); d <= support - 1; ++d) {
        w.push_back(std::exp(-double(d) * d / (2.0 * sigma * sigma)));
        sum += w.back();
    }
    std::vector<float> kernel;
    for (double v : w) {
        kernel.push_back(float(v / sum));
    }
    return kernel;
}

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
    // Computed into a texture of its own (else written into the passes that read it).
    bool materialised = false;
    int readers = 0; // passes still to read the texture
    // The result: texels of `rect` (empty when nothing was needed).
    Framebuffer result;
    IntRect rect;
};

// Steps computed in passes of their own, reading their inputs from textures.
bool isRegionKind(const Step& s) {
    switch (s.kind) {
    case NodeKind::LanczosScale:
    case NodeKind::UnsharpMask:
    case NodeKind::DiscBlur:
    case NodeKind::TranslateAndScale:
        return true;
    case NodeKind::AffineTransform:
        return s.separableAffine || s.bilinearAffine;
    default:
        return false;
    }
}

// Steps cheap enough to compute again in every pass that reads them.
bool isCheap(const Step& s) {
    return s.kind == NodeKind::Source || s.kind == NodeKind::Checkerboard || s.kind == NodeKind::Crop
           || s.kind == NodeKind::Clamp || (s.kind == NodeKind::AffineTransform && !isRegionKind(s));
}

// Texture units a fused pass may use (the minimum any OpenGL 3.3 driver offers is 16).
constexpr int maxFusedSamplers = 14;

// A fused pass being written: the shader, the step behind each node function and each texture.
struct FusedGroup {
    GLFusedShader shader;
    std::vector<std::pair<int, int>> nodes; // (function k, step)
    std::vector<int> textures;              // step of texture j
    std::unordered_map<int, QByteArray> calls;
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
    std::unordered_map<QByteArray, ShaderProgram> fusedPrograms; // by source text
    GLObject vertexArray;
    GLFramebufferPool pool;
    // Uploaded pictures by bitmap (a list: the passes hold on to their textures while the
    // render adds more).
    std::list<CachedSource> sources;
    std::vector<Texture> spareTextures;

    bool prepare(Error* error);
    const ShaderProgram* program(GLPass pass, Error* error);
    const ShaderProgram* fusedProgram(const QByteArray& fragmentSource, Error* error);
    const Texture* sourceTexture(const std::shared_ptr<const Bitmap>& bitmap, Error* error);
};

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
        GLuint name = 0;
        glGenVertexArrays(1, &name);
        vertexArray = GLObject(ObjectKind::VertexArray, name);
        context = current;
    }
    // Pictures whose bitmaps are gone leave their textures for the next pictures of that size
    // (a camera's frames all have one size; a new texture costs more than an upload).
    for (auto it = sources.begin(); it != sources.end();) {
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
    while (sources.size() > keptPictures) {
        spareTextures.push_back(std::move(sources.front().texture));
        sources.pop_front();
    }
    constexpr std::size_t keptSpares = 4;
    while (spareTextures.size() > keptSpares) {
        spareTextures.erase(spareTextures.begin());
    }
    return true;
}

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
        if (cached.address == bitmap.get() && cached.bitmap.lock() == bitmap) {
            return &cached.texture;
        }
    }
    const QSize size(bitmap->width(), bitmap->height());
    Texture texture;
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

namespace {

// One render: the plan of the recipe's steps and the passes that compute them.
class Plan {
public:
    Plan(GLEvaluatorResources& resources, const Image& image, const IntRect& region)
        : m_res(resources), m_region(region) {
        m_root = add(image.node());
        for (Step& s : m_steps) {
            for (int in : s.inputs) {
                ++m_steps[std::size_t(in)].consumers;
            }
        }
        propagateDemand();
        planPasses();
    }

    // Computes every step, then stores the region into target (8-bit, top row first).
    bool run(Framebuffer& target, bool straight, Error* error);

private:
    int add(const Node* node);
    void propagateDemand();
    IntRect inputDemand(Step& s, int edge);
    void planPasses();
    void leaves(int index, bool isRoot, std::unordered_set<int>& into) const;
    int samplerCount(int index) const;
    bool compute(int index, Error* error);
    bool fusedPass(int root, Framebuffer& target, const IntRect& rect, const int* storeTop, bool straight,
                   Error* error);
    QByteArray groupCall(FusedGroup& group, int index, bool isRoot);
    bool setNodeUniforms(const ShaderProgram& program, int k, const Step& s, int& unit, Error* error);
    void readDone(int index);

    PassInput inputOf(int index) const {
        const Step& s = m_steps[std::size_t(index)];
        return PassInput{s.result.isNull() ? nullptr : &s.result.texture(), s.result.isNull() ? IntRect{} : s.rect};
    }
    const ShaderProgram* begin(GLPass pass, Framebuffer& target, const IntRect& rect,
                               std::initializer_list<PassInput> inputs, Error* error);
    void draw();
    bool newResult(Step& s, const IntRect& rect, Error* error);
    // Both axes of a resampling into outRect of out. With a kernel (a shift-invariant filter
    // over the input pixels `edges`), the kernel replaces the filters' tables.
    bool separable(const PassInput& input, const AxisFilter& fx, const AxisFilter& fy, Framebuffer& out,
                   const IntRect& outRect, Error* error, const std::vector<float>* kernel = nullptr,
                   const IntRect& edges = {});
    bool convolutionPass(const PassInput& input, const std::vector<float>& kernel, int axis, int first, int last,
                         Framebuffer& out, const IntRect& outRect, Error* error);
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

int Plan::add(const Node* node) {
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

void Plan::propagateDemand() {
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

IntRect Plan::inputDemand(Step& s, int edge) {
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

void Plan::planPasses() {
    // Multi-pass steps, the inputs they read as textures, and the steps several passes read
    // that are not cheap to compute again get textures of their own; every other step is
    // written into the pass that reads it.
    for (Step& s : m_steps) {
        if (isRegionKind(s)) {
            s.materialised = true;
            for (int in : s.inputs) {
                m_steps[std::size_t(in)].materialised = true;
            }
        }
        if (s.consumers >= 2 && !isCheap(s)) {
            s.materialised = true;
        }
    }
    // A pass reads at most a few textures; beyond that its widest input becomes a pass of its own.
    for (int i = int(m_steps.size()) - 1; i >= 0; --i) {
        Step& s = m_steps[std::size_t(i)];
        if (!(s.materialised || i == m_root)) {
            continue;
        }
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
        if (!s.materialised || s.demand.isEmpty()) {
            continue;
        }
        std::unordered_set<int> read;
        if (isRegionKind(s)) {
            read.insert(s.inputs.begin(), s.inputs.end());
        } else {
            leaves(i, true, read);
        }
        for (int j : read) {
            ++m_steps[std::size_t(j)].readers;
        }
    }
    std::unordered_set<int> stored;
    leaves(m_root, true, stored);
    if (m_steps[std::size_t(m_root)].materialised) {
        stored = {m_root};
    }
    for (int j : stored) {
        ++m_steps[std::size_t(j)].readers;
    }
}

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

bool Plan::setNodeUniforms(const ShaderProgram& program, int k, const Step& s, int& unit, Error* error) {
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
    case NodeKind::Clamp: {
        const IntRect& in = m_steps[std::size_t(s.inputs[0])].pixels;
        glUniform4i(at("clamp"), in.x, in.y, in.width, in.height);
        break;
    }
    case NodeKind::AffineTransform:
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
        glUniform1f(at("inner"), float(key.range * key.range));
        glUniform1f(at("outer"), float((key.range + key.feather) * (key.range + key.feather)));
        break;
    }
    case NodeKind::FakeMiniature: {
        const auto& f = s.node->as<params::FakeMiniature>();
        const Rect& e = s.node->extent();
        const double ax = f.vector0.x * e.width();
        const double ay = f.vector0.y * e.height();
        const double dx = f.vector1.x * e.width() - ax;
        const double dy = f.vector1.y * e.height() - ay;
        const double len = std::hypot(dx, dy);
        const bool sharpOnly = !(len > 1e-6) || !std::isfinite(len);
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

bool Plan::fusedPass(int root, Framebuffer& target, const IntRect& rect, const int* storeTop, bool straight,
                     Error* error) {
    FusedGroup group;
    const QByteArray call = groupCall(group, root, storeTop == nullptr || !m_steps[std::size_t(root)].materialised);
    const ShaderProgram* program = m_res.fusedProgram(group.shader.source(call, storeTop != nullptr), error);
    if (!program) {
        return false;
    }
    target.bind();
    program->use();
    glUniform2i(program->uniform("outputOrigin"), rect.x, rect.y);
    int unit = 0;
    for (int j = 0; j < int(group.textures.size()); ++j) {
        const PassInput input = inputOf(group.textures[std::size_t(j)]);
        const QByteArray t = GLFusedShader::textureCall(j);
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_RECTANGLE, input.texture ? input.texture->id() : 0);
        glUniform1i(program->uniform((t + "_texture").constData()), unit++);
        const IntRect r = input.texture ? input.rect : IntRect{};
        glUniform4i(program->uniform((t + "_rect").constData()), r.x, r.y, r.width, r.height);
    }
    for (const auto& [k, index] : group.nodes) {
        if (!setNodeUniforms(*program, k, m_steps[std::size_t(index)], unit, error)) {
            return false;
        }
    }
    if (storeTop) {
        glUniform1i(program->uniform("top"), *storeTop);
        glUniform1i(program->uniform("straight"), straight ? 1 : 0);
    }
    draw();
    for (int j : group.textures) {
        readDone(j);
    }
    return true;
}

const ShaderProgram* Plan::begin(GLPass pass, Framebuffer& target, const IntRect& rect,
                                 std::initializer_list<PassInput> inputs, Error* error) {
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

void Plan::draw() { glDrawArrays(GL_TRIANGLES, 0, 3); }

bool Plan::newResult(Step& s, const IntRect& rect, Error* error) {
    s.result = m_res.pool.acquire(sizeOf(rect), intermediateFormat, error);
    s.rect = rect;
    return !s.result.isNull();
}

bool Plan::clearResult(Step& s, Error* error) {
    if (!newResult(s, s.demand, error)) {
        return false;
    }
    s.result.bind();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    return true;
}

bool Plan::axisPass(const PassInput& input, const AxisFilter& filter, int axis, Framebuffer& out,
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
    draw();
    return true;
}

bool Plan::convolutionPass(const PassInput& input, const std::vector<float>& kernel, int axis, int first, int last,
                           Framebuffer& out, const IntRect& outRect, Error* error) {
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

bool Plan::separable(const PassInput& input, const AxisFilter& fx, const AxisFilter& fy, Framebuffer& out,
                     const IntRect& outRect, Error* error, const std::vector<float>* kernel, const IntRect& edges) {
    if (!input.texture || fy.inputEnd() <= fy.inputFirst() || fx.inputEnd() <= fx.inputFirst()) {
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
    const PassInput between{&horizontal.texture(), horizontalRect};
    const bool done =
        kernel ? convolutionPass(input, *kernel, 0, edges.x, edges.maxX() - 1, horizontal, horizontalRect, error)
                     && convolutionPass(between, *kernel, 1, edges.y, edges.maxY() - 1, out, outRect, error)
               : axisPass(input, fx, 0, horizontal, horizontalRect, error)
                     && axisPass(between, fy, 1, out, outRect, error);
    m_res.pool.release(std::move(horizontal));
    return done;
}

bool Plan::disc(Step& s, Error* error) {
    const IntRect d = s.demand;
    const int R = int(s.discHalfWidths.size() / 2);
    // Inclusive prefix sums of each input row from the left edge of the padded span on, the
    // reach growing eightfold each step (two framebuffers in turn); each disc row is then the
    // difference of two sums, as the processor computes it. One more column on the left stays
    // zero: the sum before each row's first pixel.
    const IntRect span{d.x - R - 1, d.y - R, d.width + 2 * R + 1, d.height + 2 * R};
    Framebuffer sums[2] = {m_res.pool.acquire(sizeOf(span), sumFormat, error),
                           m_res.pool.acquire(sizeOf(span), sumFormat, error)};
    if (sums[0].isNull() || sums[1].isNull()) {
        return false;
    }
    PassInput from = inputOf(s.inputs[0]);
    int current = 0;
    constexpr int radix = 8;
    for (int step = 1; step < span.width || step == 1; step *= radix) {
        const ShaderProgram* program = begin(GLPass::PrefixStep, sums[current], span, {from}, error);
        if (!program) {
            return false;
        }
        glUniform1i(program->uniform("step"), step);
        glUniform1i(program->uniform("radix"), radix);
        glUniform1i(program->uniform("rowStart"), span.x + 1);
        draw();
        from = PassInput{&sums[current].texture(), span};
        current = 1 - current;
    }
    int taps = 0;
    for (int h : s.discHalfWidths) {
        taps += 2 * h + 1;
    }
    if (!newResult(s, d, error)) {
        return false;
    }
    // Up to radius 128 the half widths fit a uniform array; beyond, a table.
    constexpr int uniformRadius = 128;
    Texture table;
    if (R > uniformRadius) {
        const std::vector<float> halfWidths(s.discHalfWidths.begin(), s.discHalfWidths.end());
        table = Texture::create(QSize(int(halfWidths.size()), 1), TextureFormat::R32F,
                                platform::gl::TextureTarget::Rectangle, error);
        if (table.isNull() || !table.uploadFloats(halfWidths.data(), error)) {
            return false;
        }
    }
    const GLPass pass = R > uniformRadius ? GLPass::DiscWide : GLPass::Disc;
    const ShaderProgram* program = begin(pass, s.result, d, {from}, error);
    if (!program) {
        return false;
    }
    if (R > uniformRadius) {
        glActiveTexture(GL_TEXTURE0 + tapsUnit);
        glBindTexture(GL_TEXTURE_RECTANGLE, table.id());
    } else {
        glUniform1iv(program->uniform("halfWidths"), GLsizei(s.discHalfWidths.size()), s.discHalfWidths.data());
    }
    glUniform1i(program->uniform("radius"), R);
    glUniform1f(program->uniform("norm"), 1.0f / float(taps));
    draw();
    m_res.pool.release(std::move(sums[0]));
    m_res.pool.release(std::move(sums[1]));
    return true;
}

bool Plan::compute(int index, Error* error) {
    Step& s = m_steps[std::size_t(index)];
    const IntRect d = s.demand;
    if (!isRegionKind(s)) {
        return newResult(s, d, error) && fusedPass(index, s.result, d, nullptr, false, error);
    }
    const PassInput in0 = inputOf(s.inputs[0]);
    const IntRect inPixels = m_steps[std::size_t(s.inputs[0])].pixels;
    bool done = false;
    switch (s.kind) {
    case NodeKind::AffineTransform:
        if (!s.fx && s.separableAffine) {
            done = clearResult(s, error); // an input without whole pixels
        } else if (s.separableAffine) {
            done = newResult(s, d, error) && separable(in0, *s.fx, *s.fy, s.result, d, error);
        } else if (const ShaderProgram* p =
                       newResult(s, d, error) ? begin(GLPass::AffineBilinear, s.result, d, {in0}, error) : nullptr) {
            const AffineTransform& inv = s.inverse;
            const Rect& e = s.node->inputs().front().extent();
            glUniform2f(p->uniform("inverseX"), float(inv.a), float(inv.c));
            glUniform2f(p->uniform("inverseY"), float(inv.b), float(inv.d));
            glUniform2f(p->uniform("inverseT"), float(inv.tx), float(inv.ty));
            glUniform4f(p->uniform("inputExtent"),
                        float(std::clamp(e.minX(), -kPixelCoordinateLimit, kPixelCoordinateLimit)),
                        float(std::clamp(e.minY(), -kPixelCoordinateLimit, kPixelCoordinateLimit)),
                        float(std::clamp(e.maxX(), -kPixelCoordinateLimit, kPixelCoordinateLimit)),
                        float(std::clamp(e.maxY(), -kPixelCoordinateLimit, kPixelCoordinateLimit)));
            draw();
            done = true;
        }
        break;
    case NodeKind::LanczosScale:
        done = !s.fx ? clearResult(s, error) // an input without whole pixels
                     : newResult(s, d, error) && separable(in0, *s.fx, *s.fy, s.result, d, error);
        break;
    case NodeKind::TranslateAndScale: {
        const IntRect v = intersected(d, s.covered);
        if (v.isEmpty() || !s.fx) {
            done = clearResult(s, error);
        } else if (v == d) {
            done = newResult(s, d, error) && separable(in0, *s.fx, *s.fy, s.result, d, error);
        } else {
            // Resampled where the moved picture reaches, transparent elsewhere.
            Framebuffer moved = m_res.pool.acquire(sizeOf(v), intermediateFormat, error);
            if (!moved.isNull() && separable(in0, *s.fx, *s.fy, moved, v, error) && newResult(s, d, error)
                && begin(GLPass::Copy, s.result, d, {PassInput{&moved.texture(), v}}, error)) {
                draw();
                done = true;
            }
            m_res.pool.release(std::move(moved));
        }
        break;
    }
    case NodeKind::UnsharpMask: {
        const IntRect inner = intersected(d, inPixels);
        if (inner.isEmpty() || !s.fx) {
            done = clearResult(s, error);
            break;
        }
        const std::vector<float> kernel = gaussianKernel(s.node->as<params::UnsharpMask>().radius);
        const bool fits = kernel.size() <= maxKernelSize;
        Framebuffer blurred = m_res.pool.acquire(sizeOf(inner), intermediateFormat, error);
        if (!blurred.isNull() && separable(in0, *s.fx, *s.fy, blurred, inner, error, fits ? &kernel : nullptr, inPixels)
            && newResult(s, d, error)) {
            if (const ShaderProgram* p =
                    begin(GLPass::UnsharpCombine, s.result, d, {in0, PassInput{&blurred.texture(), inner}}, error)) {
                glUniform1f(p->uniform("intensity"), float(s.node->as<params::UnsharpMask>().intensity));
                glUniform4i(p->uniform("inner"), inner.x, inner.y, inner.width, inner.height);
                draw();
                done = true;
            }
        }
        m_res.pool.release(std::move(blurred));
        break;
    }
    case NodeKind::DiscBlur:
        done = disc(s, error);
        break;
    default:
        break;
    }
    for (int in : s.inputs) {
        readDone(in);
    }
    return done;
}

void Plan::readDone(int index) {
    Step& s = m_steps[std::size_t(index)];
    if (--s.readers <= 0) {
        m_res.pool.release(std::move(s.result));
    }
}

bool Plan::run(Framebuffer& target, bool straight, Error* error) {
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBindVertexArray(m_res.vertexArray.name());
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
    target.setContentsPremultiplied(!straight);
    if (const GLenum code = platform::gl::reportError("GLEvaluator")) {
        return platform::gl::setGLError(
            error, int(code), QStringLiteral("OpenGL refused a pass (%1)").arg(platform::gl::errorName(code)));
    }
    return true;
}

// Puts back what the passes change of the context's state.
class StateGuard {
public:
    StateGuard() {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_draw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_read);
        glGetIntegerv(GL_VIEWPORT, m_viewport);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &m_vertexArray);
        glGetIntegerv(GL_CURRENT_PROGRAM, &m_program);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &m_activeTexture);
        m_blend = glIsEnabled(GL_BLEND);
        m_scissor = glIsEnabled(GL_SCISSOR_TEST);
    }
    ~StateGuard() {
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
    Framebuffer out = m_resources->pool.acquire(QSize(region.width, region.height), TextureFormat::Rgba8, error);
    if (out.isNull()) {
        return false;
    }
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
    Bitmap target(region.width, region.height, layout, Bitmap::Contents::Uninitialised);
    if (!render(image, region, target, error)) {
        return {};
    }
    return target;
}

Bitmap GLEvaluator::render(const Image& image, PixelLayout layout, Error* error) {
    if (image.isNull() || image.extent().isInfinite()) {
        platform::gl::setGLError(error, platform::gl::BadArgumentError,
                                 QStringLiteral("nothing to render: a null image or one without bounds"));
        return {};
    }
    return render(image, image.extent().integral(), layout, error);
}

} // namespace imaging
