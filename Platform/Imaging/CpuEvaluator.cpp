#include "CpuEvaluator.h"

#include "AxisFilter.h"
#include "FloatImage.h"
#include "Node.h"
#include "PixelKernels.h"
#include "RecipePlan.h"
#include "RowLoops.h"
#include "WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace imaging {

namespace {

void zero(float* p, int pixels) {
    if (pixels > 0)
        std::memset(p, 0, std::size_t(pixels) * 4 * sizeof(float));
}

// The vertical taps summed in one pass; a filter with more (a strong shrink) adds the rest row
// by row.
constexpr int maxVerticalTaps = 64;

// Per-thread scratch rows, reused across renders so that steady-state frames touch no fresh
// memory.
thread_local std::vector<float> t_arena;

// A resampling step computed row by row where it is read, instead of into a buffer of its
// own: each thread keeps the horizontally filtered input rows the vertical taps need in a small
// ring (input row r in slot r mod size) and the last output row. Bands of output rows run in
// order, so each input row is filtered about once per band, and everything a row needs stays
// in the processor's cache. Valid for one plan and step; the memory is reused across renders.
struct StreamCache {
    std::uint64_t plan = 0;
    int step = -1;
    std::uint64_t lastUse = 0;
    int rowFloats = 0;
    std::vector<float> ring;
    std::vector<int> ringRows;
    std::vector<float> out;
    int outRow = INT_MIN;
};
thread_local std::vector<std::unique_ptr<StreamCache>> t_streams;
thread_local std::uint64_t t_streamClock = 0;

std::atomic<std::uint64_t> g_nextPlan{1};

// A step with how this evaluator computes it.
struct Step : RecipeStep {
    explicit Step(RecipeStep&& planned) : RecipeStep(std::move(planned)) {}

    std::vector<int> edgeSlots; // scratch slot of each input edge
    bool materialised = false;
    bool mustStore = false; // read at random positions, or by several costly consumers
    bool streaming = false; // a resampling computed row by row where it is read
    int ringRows = 0;       // streaming: the most input rows one output row reads
    FloatImage buffer;
};

class Plan {
public:
    Plan(const Image& image, const IntRect& region, WorkerPool& pool);
    void render(Bitmap& target);

private:
    void materialise(int s);
    // The separable resampling of s's filters into the rectangle o of out.
    void computeSeparable(Step& s, FloatImage& out, const IntRect& o);
    void computeUnsharp(Step& s);
    void computeDisc(Step& s);
    const float* fetch(int s, int y, int x0, int n, float* scratch) const;
    const float* compute(int s, int y, int x0, int n, float* out) const;
    void affineRow(const Step& s, int y, int x0, int n, float* out) const;
    StreamCache& streamCache(int index) const;
    // Row y of a streaming step over its whole demand.
    const float* streamRow(int index, int y) const;
    float* slot(int i) const { return t_arena.data() + std::size_t(i) * m_slotFloats; }
    void prepareArena() const {
        if (t_arena.size() < m_arenaFloats)
            t_arena.resize(m_arenaFloats);
    }
    template <typename F>
    void forRows(int first, int count, F&& body) const;

    WorkerPool& m_pool;
    const std::uint64_t m_id = g_nextPlan.fetch_add(1);
    std::vector<Step> m_steps;
    IntRect m_region;
    int m_root = -1;
    int m_rootSlot = 0;
    std::size_t m_slotFloats = 0;
    std::size_t m_arenaFloats = 0;
    std::vector<std::vector<int>> m_releaseAfter; // buffers to free after computing step i
};

Plan::Plan(const Image& image, const IntRect& region, WorkerPool& pool) : m_pool(pool), m_region(region) {
    RecipePlan recipe(image, region);
    m_root = recipe.root();
    for (RecipeStep& planned : recipe.takeSteps())
        m_steps.emplace_back(std::move(planned));
    int slotCount = 0;
    for (Step& s : m_steps) {
        for (std::size_t e = 0; e < s.inputs.size(); ++e)
            s.edgeSlots.push_back(slotCount++);
    }
    m_rootSlot = slotCount++;

    // What gets a buffer: filters (resamplings and blurs), computed as a whole; the inputs of
    // rotations and shears, read at random positions; and steps several consumers read, unless
    // they are cheap views (reading bytes, cropping, clamping, moving whole pixels), which are
    // recomputed instead of stored. Every other step is fused into its consumer and computed
    // row by row. Filters read their inputs row by row too (each input row once), so they need
    // no buffer of their input.
    int maxSpan = region.width;
    for (Step& s : m_steps) {
        maxSpan = std::max(maxSpan, s.demand.width);
        if (s.bilinearAffine)
            for (int in : s.inputs)
                m_steps[size_t(in)].mustStore = true;
        if (s.consumers >= 2 && !s.isCheapView())
            s.mustStore = true;
    }
    for (Step& s : m_steps) {
        // A resampling read by one consumer, in rows, streams: its rows are made as they are
        // read, and no frame-sized buffer is written and read back.
        const bool separable = s.kind == NodeKind::LanczosScale || s.separableAffine;
        if (separable && !s.mustStore && s.consumers <= 1 && s.fx && s.fy && s.fx->inputEnd() > s.fx->inputFirst()
            && s.fy->inputEnd() > s.fy->inputFirst() && !s.demand.isEmpty()) {
            s.streaming = true;
            for (int i = 0; i < s.fy->outputCount(); ++i)
                s.ringRows = std::max(s.ringRows, s.fy->count(i));
        }
        s.materialised = !s.streaming && (s.isFilter() || s.mustStore);
    }
    // A buffer can go back to the pool once the last step that reads it (directly or through
    // fused steps) has been computed; buffers read while the output rows are made stay.
    const int end = int(m_steps.size());
    std::vector<int> useEnd(m_steps.size(), -1);
    useEnd[size_t(m_root)] = end;
    for (int i = end - 1; i >= 0; --i) {
        const Step& c = m_steps[size_t(i)];
        const int when = c.materialised ? i : useEnd[size_t(i)];
        for (int in : c.inputs)
            useEnd[size_t(in)] = std::max(useEnd[size_t(in)], when);
    }
    m_releaseAfter.assign(m_steps.size(), {});
    for (int i = 0; i < end; ++i)
        if (m_steps[size_t(i)].materialised && useEnd[size_t(i)] >= 0 && useEnd[size_t(i)] < end)
            m_releaseAfter[size_t(useEnd[size_t(i)])].push_back(i);
    // Disc blurs read rows wider than their input's demand by nothing more: the padded row is
    // fetched in one piece.
    for (Step& s : m_steps)
        if (s.kind == NodeKind::DiscBlur && !s.demand.isEmpty())
            maxSpan = std::max(maxSpan, s.demand.width + 2 * int(s.discHalfWidths.size() / 2));
    m_slotFloats = std::size_t(maxSpan) * 4;
    m_arenaFloats = m_slotFloats * std::size_t(slotCount);
}

template <typename F>
void Plan::forRows(int first, int count, F&& body) const {
    if (count <= 0)
        return;
    const int tasks = std::min(count, m_pool.concurrency() * 4);
    const std::function<void(int)> task = [&](int t) {
        prepareArena();
        const int a = first + int(std::int64_t(count) * t / tasks);
        const int b = first + int(std::int64_t(count) * (t + 1) / tasks);
        for (int y = a; y < b; ++y)
            body(y);
    };
    m_pool.parallelFor(tasks, task);
}

void Plan::render(Bitmap& target) {
    for (int i = 0; i < int(m_steps.size()); ++i) {
        if (m_steps[size_t(i)].materialised && !m_steps[size_t(i)].demand.isEmpty())
            materialise(i);
        for (int done : m_releaseAfter[size_t(i)])
            m_steps[size_t(done)].buffer = FloatImage();
    }
    const int w = m_region.width;
    const PixelLayout layout = target.layout();
    forRows(0, m_region.height, [&](int r) {
        const int y = m_region.maxY() - 1 - r; // row 0 is the top
        const float* p = fetch(m_root, y, m_region.x, w, slot(m_rootSlot));
        kernels::storePixels(p, target.scanLine(r), layout, w);
    });
}

void Plan::materialise(int index) {
    Step& s = m_steps[size_t(index)];
    s.buffer = FloatImage(s.demand);
    if (s.buffer.isNull())
        return;
    switch (s.kind) {
    case NodeKind::LanczosScale:
    case NodeKind::AffineTransform:
        if (s.isFilter()) {
            computeSeparable(s, s.buffer, s.demand);
            return;
        }
        break;
    case NodeKind::TranslateAndScale: {
        // Transparent where the moved picture does not reach, resampled where it does.
        const IntRect v = intersected(s.demand, s.covered);
        if (v != s.demand)
            forRows(s.demand.y, s.demand.height, [&](int y) { zero(s.buffer.row(y), s.demand.width); });
        if (!v.isEmpty() && s.fx)
            computeSeparable(s, s.buffer, v);
        return;
    }
    case NodeKind::UnsharpMask:
        computeUnsharp(s);
        return;
    case NodeKind::DiscBlur:
        computeDisc(s);
        return;
    default:
        break;
    }
    const IntRect d = s.demand;
    forRows(d.y, d.height, [&](int y) {
        float* row = s.buffer.row(y);
        const float* p = compute(index, y, d.x, d.width, row);
        if (p != row)
            std::memcpy(row, p, std::size_t(d.width) * 4 * sizeof(float));
    });
}

void Plan::computeSeparable(Step& s, FloatImage& out, const IntRect& o) {
    const AxisFilter& fx = *s.fx;
    const AxisFilter& fy = *s.fy;
    const int dx = 4 * (o.x - out.rect().x);
    if (fy.inputEnd() <= fy.inputFirst() || fx.inputEnd() <= fx.inputFirst()) {
        forRows(o.y, o.height, [&](int y) { zero(out.row(y) + dx, o.width); });
        return;
    }
    // Horizontal pass over every input row the vertical taps read.
    FloatImage horizontal({o.x, fy.inputFirst(), o.width, fy.inputEnd() - fy.inputFirst()});
    const int inX = fx.inputFirst(), inW = fx.inputEnd() - fx.inputFirst();
    const int input = s.inputs[0];
    const int scratch = s.edgeSlots[0];
    forRows(horizontal.rect().y, horizontal.rect().height, [&](int y) {
        const float* src = fetch(input, y, inX, inW, slot(scratch));
        rows::horizontalTaps(fx, src, inX, horizontal.row(y));
    });
    // Vertical pass: whole rows at a time, contiguous and vectorisable.
    const int n = 4 * o.width;
    forRows(o.y, o.height, [&](int y) {
        const int i = y - fy.outputStart();
        float* dst = out.row(y) + dx;
        const float* rowsRead[maxVerticalTaps];
        const int count = std::min(fy.count(i), maxVerticalTaps);
        for (int k = 0; k < count; ++k)
            rowsRead[k] = horizontal.row(fy.first(i) + k);
        rows::weightedSum(dst, rowsRead, fy.weights(i), count, n);
        for (int k = count; k < fy.count(i); ++k)
            rows::addScaled(dst, horizontal.row(fy.first(i) + k), fy.weights(i)[k], n);
    });
}

void Plan::computeUnsharp(Step& s) {
    const IntRect d = s.demand;
    const IntRect inner = intersected(d, m_steps[size_t(s.inputs[0])].pixels);
    if (inner != d) // the demand reaches beyond the picture: transparent there
        forRows(d.y, d.height, [&](int y) { zero(s.buffer.row(y), d.width); });
    if (inner.isEmpty() || !s.fx)
        return;
    FloatImage blurred(inner);
    computeSeparable(s, blurred, inner);
    const float intensity = float(s.node->as<params::UnsharpMask>().intensity);
    const int input = s.inputs[0];
    const int scratch = s.edgeSlots[0];
    forRows(inner.y, inner.height, [&](int y) {
        const float* in = fetch(input, y, inner.x, inner.width, slot(scratch));
        kernels::unsharpCombine(in, blurred.row(y), s.buffer.row(y) + 4 * (inner.x - d.x), inner.width, intensity);
    });
}

void Plan::computeDisc(Step& s) {
    const IntRect d = s.demand;
    const int R = int(s.discHalfWidths.size() / 2);
    const int padded = d.width + 2 * R;
    // Running sums of each input row (zero beyond the input), so every disc row is two reads.
    FloatImage sums({0, d.y - R, padded + 1, d.height + 2 * R});
    const int input = s.inputs[0];
    const int scratch = s.edgeSlots[0];
    forRows(sums.rect().y, sums.rect().height,
            [&](int y) { rows::prefixSums(fetch(input, y, d.x - R, padded, slot(scratch)), sums.row(y), padded); });
    int taps = 0;
    for (int h : s.discHalfWidths)
        taps += 2 * h + 1;
    const float norm = 1.0f / float(taps);
    const int n = 4 * d.width;
    forRows(d.y, d.height, [&](int y) {
        float* dst = s.buffer.row(y);
        for (int dy = -R; dy <= R; ++dy) {
            const int h = s.discHalfWidths[size_t(dy + R)];
            const float* p = sums.row(y + dy);
            if (dy == -R)
                rows::setDifference(dst, p + 4 * (R + h + 1), p + 4 * (R - h), n);
            else
                rows::addDifference(dst, p + 4 * (R + h + 1), p + 4 * (R - h), n);
        }
        rows::scale(dst, norm, n);
    });
}

const float* Plan::fetch(int index, int y, int x0, int n, float* scratch) const {
    const Step& s = m_steps[size_t(index)];
    if (!s.materialised)
        return compute(index, y, x0, n, scratch);
    const IntRect& r = s.buffer.rect();
    if (y >= r.y && y < r.maxY() && x0 >= r.x && x0 + n <= r.maxX())
        return s.buffer.row(y) + 4 * (x0 - r.x);
    zero(scratch, n);
    if (y >= r.y && y < r.maxY()) {
        const int a = std::max(x0, r.x), b = std::min(x0 + n, r.maxX());
        if (b > a)
            std::memcpy(scratch + 4 * (a - x0), s.buffer.row(y) + 4 * (a - r.x),
                        std::size_t(b - a) * 4 * sizeof(float));
    }
    return scratch;
}

const float* Plan::compute(int index, int y, int x0, int n, float* out) const {
    const Step& s = m_steps[size_t(index)];
    const IntRect& px = s.pixels;
    if (y < px.y || y >= px.maxY() || x0 >= px.maxX() || x0 + n <= px.x) {
        zero(out, n);
        return out;
    }
    const int xs = std::max(x0, px.x), xe = std::min(x0 + n, px.maxX());
    const int m = xe - xs;
    const bool whole = (xs == x0 && m == n);
    zero(out, xs - x0);
    zero(out + 4 * (xe - x0), x0 + n - xe);
    float* o = out + 4 * (xs - x0);

    if (s.streaming) {
        const IntRect& d = s.demand;
        const int a = std::max(xs, d.x), b = std::min(xe, d.maxX());
        if (y < d.y || y >= d.maxY() || b <= a) {
            zero(o, m);
            return out;
        }
        const float* row = streamRow(index, y) + 4 * (a - d.x);
        if (whole && a == xs && b == xe)
            return row;
        zero(o, a - xs);
        zero(o + 4 * (b - xs), xe - b);
        std::memcpy(o + 4 * (a - xs), row, std::size_t(b - a) * 4 * sizeof(float));
        return out;
    }

    switch (s.kind) {
    case NodeKind::Source: {
        const Bitmap& bm = *s.node->as<params::Source>().bitmap;
        kernels::loadPixels(bm.scanLine(bm.height() - 1 - y) + 4 * xs, bm.layout(), o, m);
        break;
    }
    case NodeKind::Checkerboard:
        kernels::checkerboard(o, m, xs, y, s.node->as<params::Checkerboard>());
        break;
    case NodeKind::Crop: {
        const float* p = fetch(s.inputs[0], y, xs, m, o);
        if (whole)
            return p;
        if (p != o)
            std::memcpy(o, p, std::size_t(m) * 4 * sizeof(float));
        break;
    }
    case NodeKind::Clamp: {
        const IntRect& ip = m_steps[size_t(s.inputs[0])].pixels;
        const int yy = std::clamp(y, ip.y, ip.maxY() - 1);
        int a, b;
        clampSpan(xs, xe, ip.x, ip.maxX(), a, b);
        const float* p = fetch(s.inputs[0], yy, a, b - a, slot(s.edgeSlots[0]));
        for (int x = xs; x < xe; ++x) {
            const float* q = p + 4 * (std::clamp(x, a, b - 1) - a);
            float* r = o + 4 * (x - xs);
            r[0] = q[0];
            r[1] = q[1];
            r[2] = q[2];
            r[3] = q[3];
        }
        break;
    }
    case NodeKind::AffineTransform: {
        if (s.bilinearAffine) {
            affineRow(s, y, xs, m, o);
            break;
        }
        // A whole-pixel move or mirror image: one input row, copied or reversed.
        const AffineTransform& inv = s.inverse;
        const int yy = int(std::floor(inv.d * (y + 0.5) + inv.ty));
        if (inv.a > 0) {
            const int ix = xs + int(inv.tx);
            const float* p = fetch(s.inputs[0], yy, ix, m, o);
            if (whole)
                return p;
            if (p != o)
                std::memcpy(o, p, std::size_t(m) * 4 * sizeof(float));
        } else {
            const int ix = int(inv.tx) - xe; // input of the last output pixel
            const float* p = fetch(s.inputs[0], yy, ix, m, slot(s.edgeSlots[0]));
            for (int i = 0; i < m; ++i)
                std::memcpy(o + 4 * i, p + 4 * (m - 1 - i), 4 * sizeof(float));
        }
        break;
    }
    // Pointwise steps read their inputs from their own scratch rows, never from `o`: the
    // kernels' loops vectorise only when input and output do not overlap.
    case NodeKind::ColorMatrix:
        kernels::colorMatrix(fetch(s.inputs[0], y, xs, m, slot(s.edgeSlots[0])), o, m,
                             s.node->as<params::ColorMatrix>());
        break;
    case NodeKind::Gamma:
        kernels::gamma(fetch(s.inputs[0], y, xs, m, slot(s.edgeSlots[0])), o, m,
                       float(s.node->as<params::Gamma>().power));
        break;
    case NodeKind::ColorControls:
        kernels::colorControls(fetch(s.inputs[0], y, xs, m, slot(s.edgeSlots[0])), o, m,
                               s.node->as<params::ColorControls>());
        break;
    case NodeKind::ChromaKey: {
        const float* image = fetch(s.inputs[0], y, xs, m, slot(s.edgeSlots[0]));
        const float* original = fetch(s.inputs[1], y, xs, m, slot(s.edgeSlots[1]));
        kernels::chromaKey(image, original, o, m, s.node->as<params::ChromaKey>());
        break;
    }
    case NodeKind::SourceOver: {
        const float* fg = fetch(s.inputs[0], y, xs, m, slot(s.edgeSlots[0]));
        const float* bg = fetch(s.inputs[1], y, xs, m, slot(s.edgeSlots[1]));
        kernels::sourceOver(fg, bg, o, m);
        break;
    }
    case NodeKind::FakeMiniature: {
        const float* sharp = fetch(s.inputs[0], y, xs, m, slot(s.edgeSlots[0]));
        const float* medium = fetch(s.inputs[1], y, xs, m, slot(s.edgeSlots[1]));
        const float* large = fetch(s.inputs[2], y, xs, m, slot(s.edgeSlots[2]));
        const Rect& e = s.node->extent();
        kernels::fakeMiniature(sharp, medium, large, o, m, xs, y, s.node->as<params::FakeMiniature>(), e.x(), e.y(),
                               e.width(), e.height());
        break;
    }
    case NodeKind::LanczosScale:
    case NodeKind::UnsharpMask:
    case NodeKind::DiscBlur:
    case NodeKind::TranslateAndScale:
        zero(o, m); // always materialised; not reached
        break;
    }
    return out;
}

StreamCache& Plan::streamCache(int index) const {
    const Step& s = m_steps[size_t(index)];
    ++t_streamClock;
    StreamCache* oldest = nullptr;
    for (const auto& c : t_streams) {
        if (c->plan == m_id && c->step == index) {
            c->lastUse = t_streamClock;
            return *c;
        }
        if (!oldest || c->lastUse < oldest->lastUse)
            oldest = c.get();
    }
    // A few steps of a few plans at once (nested resamplings, renders from several threads
    // sharing the pool's workers); beyond that the least recently used cache is taken over.
    constexpr size_t capacity = 8;
    if (t_streams.size() < capacity) {
        t_streams.push_back(std::make_unique<StreamCache>());
        oldest = t_streams.back().get();
    }
    StreamCache& c = *oldest;
    c.plan = m_id;
    c.step = index;
    c.lastUse = t_streamClock;
    c.rowFloats = 4 * s.demand.width;
    const int ringSize = s.ringRows + 1;
    c.ring.resize(std::size_t(ringSize) * std::size_t(c.rowFloats));
    c.ringRows.assign(std::size_t(ringSize), INT_MIN);
    c.out.resize(std::size_t(c.rowFloats));
    c.outRow = INT_MIN;
    return c;
}

const float* Plan::streamRow(int index, int y) const {
    const Step& s = m_steps[size_t(index)];
    StreamCache& c = streamCache(index);
    if (c.outRow == y)
        return c.out.data();
    const AxisFilter& fx = *s.fx;
    const AxisFilter& fy = *s.fy;
    const int ringSize = int(c.ringRows.size());
    const int n = c.rowFloats;
    const int i = y - fy.outputStart();
    const int first = fy.first(i), count = fy.count(i);
    const int inX = fx.inputFirst(), inW = fx.inputEnd() - fx.inputFirst();
    auto ringRow = [&](int r) {
        return c.ring.data() + std::size_t(((r % ringSize) + ringSize) % ringSize) * std::size_t(n);
    };
    // The same sums in the same order as the buffered path: the very same pixels.
    for (int k = 0; k < count; ++k) {
        const int r = first + k;
        const std::size_t at = std::size_t(((r % ringSize) + ringSize) % ringSize);
        if (c.ringRows[at] == r)
            continue;
        const float* src = fetch(s.inputs[0], r, inX, inW, slot(s.edgeSlots[0]));
        rows::horizontalTaps(fx, src, inX, ringRow(r));
        c.ringRows[at] = r;
    }
    float* dst = c.out.data();
    const float* rowsRead[maxVerticalTaps];
    const int direct = std::min(count, maxVerticalTaps);
    for (int k = 0; k < direct; ++k)
        rowsRead[k] = ringRow(first + k);
    rows::weightedSum(dst, rowsRead, fy.weights(i), direct, n);
    for (int k = direct; k < count; ++k)
        rows::addScaled(dst, ringRow(first + k), fy.weights(i)[k], n);
    c.outRow = y;
    return dst;
}

void Plan::affineRow(const Step& s, int y, int xs, int m, float* o) const {
    const Step& in = m_steps[size_t(s.inputs[0])];
    const FloatImage& src = in.buffer;
    const IntRect& b = src.rect();
    const Rect& inExtent = in.node->extent();
    if (b.isEmpty()) {
        zero(o, m);
        return;
    }
    for (int i = 0; i < m; ++i) {
        const Point p = s.inverse.map({xs + i + 0.5, y + 0.5});
        float* r = o + 4 * i;
        if (!inExtent.contains(p)) {
            r[0] = r[1] = r[2] = r[3] = 0;
            continue;
        }
        // Bilinear between the four nearest pixel centres, edges repeated.
        const double fx = std::clamp(p.x - 0.5, double(b.x), double(b.maxX() - 1));
        const double fy = std::clamp(p.y - 0.5, double(b.y), double(b.maxY() - 1));
        const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
        const int x1 = std::min(x0 + 1, b.maxX() - 1), y1 = std::min(y0 + 1, b.maxY() - 1);
        const float tx = float(fx - x0), ty = float(fy - y0);
        const float* a00 = src.row(y0) + 4 * (x0 - b.x);
        const float* a01 = src.row(y0) + 4 * (x1 - b.x);
        const float* a10 = src.row(y1) + 4 * (x0 - b.x);
        const float* a11 = src.row(y1) + 4 * (x1 - b.x);
        for (int c = 0; c < 4; ++c) {
            const float top = a00[c] + (a01[c] - a00[c]) * tx;
            const float bottom = a10[c] + (a11[c] - a10[c]) * tx;
            r[c] = top + (bottom - top) * ty;
        }
    }
}

} // namespace

CpuEvaluator::CpuEvaluator(WorkerPool* pool) : m_pool(pool ? pool : &WorkerPool::shared()) {}

Bitmap CpuEvaluator::render(const Image& image, const IntRect& region, PixelLayout layout) const {
    if (image.isNull() || region.isEmpty())
        return {};
    Bitmap target(region.width, region.height, layout, Bitmap::Contents::Uninitialised);
    if (!render(image, region, target))
        return {};
    return target;
}

Bitmap CpuEvaluator::render(const Image& image, PixelLayout layout) const {
    if (image.isNull() || image.extent().isInfinite())
        return {};
    return render(image, image.extent().integral(), layout);
}

bool CpuEvaluator::render(const Image& image, const IntRect& region, Bitmap& target) const {
    if (image.isNull() || region.isEmpty() || target.width() != region.width || target.height() != region.height)
        return false;
    Plan plan(image, region, *m_pool);
    plan.render(target);
    return true;
}

} // namespace imaging
