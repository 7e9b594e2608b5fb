/*
 * Per-pixel kernels of the CPU evaluator over rows of premultiplied RGBA floats, four per pixel.
 * loadPixels and storePixels convert between 8-bit rows in the six layouts and that float form.
 * The colour kernels unpremultiply each pixel, work on straight colour and premultiply again,
 * while sourceOver, unsharpCombine and fakeMiniature work on premultiplied values directly. Loops
 * use selects instead of branches so they vectorise, and gamma sends its powers to an AVX2 path
 * when the processor has it.
 */
#include "PixelKernels.h"

#include "FastMath.h"
#include "VectorClones.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace imaging::kernels {

namespace {

inline float clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

// 1/a, or 0 for a transparent pixel. The division runs unconditionally so that the loops
// stay branch-free and vectorise.
inline float inverseAlpha(float a) {
    // The max keeps the divisor above zero; 1/1e-30 is still a finite float, so no infinity or NaN
    // appears before the select.
    const float inv = 1.0f / std::max(a, 1e-30f);
    return a > 0.0f ? inv : 0.0f;
}

// The template indices are each channel's byte offset in a pixel; BGRA, for example, uses R = 2, G
// = 1, B = 0, A = 3.
template <int R, int G, int B, int A, bool Premultiplied>
[[gnu::always_inline]] inline void loadT(const std::uint8_t* __restrict src, float* __restrict out, int n) {
    constexpr float k = 1.0f / 255.0f;
    for (int i = 0; i < n; ++i, src += 4, out += 4) {
        const float a = float(src[A]) * k;
        // Straight bytes are premultiplied as they load; for example, red 255 with alpha 128 gives
        // 1 × 128/255 ≈ 0.502.
        const float f = Premultiplied ? k : k * a;
        out[0] = float(src[R]) * f;
        out[1] = float(src[G]) * f;
        out[2] = float(src[B]) * f;
        out[3] = a;
    }
}

template <int R, int G, int B, int A, bool Premultiplied>
[[gnu::always_inline]] inline void storeT(const float* __restrict in, std::uint8_t* __restrict dst, int n) {
    for (int i = 0; i < n; ++i, in += 4, dst += 4) {
        // Alpha is clamped first, so the colour limits below use a valid alpha.
        const float a = clamp01(in[3]);
        // Straight output divides by alpha: premultiplied 0.25 at alpha 0.5 becomes 0.5, then
        // 127.5, which is stored as 128.
        const float f = Premultiplied ? 255.0f : 255.0f * inverseAlpha(a);
        // Premultiplied output caps each channel at the alpha so colour never exceeds it; straight
        // output caps at 255.
        const float r = std::min(in[0] * f, Premultiplied ? a * 255.0f : 255.0f);
        const float g = std::min(in[1] * f, Premultiplied ? a * 255.0f : 255.0f);
        const float b = std::min(in[2] * f, Premultiplied ? a * 255.0f : 255.0f);
        // The max keeps the value non-negative for the truncating cast, and +0.5 turns truncation
        // into rounding to nearest.
        dst[R] = std::uint8_t(std::max(r, 0.0f) + 0.5f);
        dst[G] = std::uint8_t(std::max(g, 0.0f) + 0.5f);
        dst[B] = std::uint8_t(std::max(b, 0.0f) + 0.5f);
        dst[A] = std::uint8_t(a * 255.0f + 0.5f);
    }
}

} // namespace

// Each case fixes byte order and alpha convention at compile time, so the inner loop has no
// per-pixel switch.
FW_VECTOR_CLONES void loadPixels(const std::uint8_t* src, PixelLayout layout, float* out, int n) {
    switch (layout) {
    case PixelLayout::ARGB:
        return loadT<1, 2, 3, 0, false>(src, out, n);
    case PixelLayout::ARGBPremultiplied:
        return loadT<1, 2, 3, 0, true>(src, out, n);
    case PixelLayout::BGRA:
        return loadT<2, 1, 0, 3, false>(src, out, n);
    case PixelLayout::BGRAPremultiplied:
        return loadT<2, 1, 0, 3, true>(src, out, n);
    case PixelLayout::RGBA:
        return loadT<0, 1, 2, 3, false>(src, out, n);
    case PixelLayout::RGBAPremultiplied:
        return loadT<0, 1, 2, 3, true>(src, out, n);
    }
}

FW_VECTOR_CLONES void storePixels(const float* in, std::uint8_t* dst, PixelLayout layout, int n) {
    switch (layout) {
    case PixelLayout::ARGB:
        return storeT<1, 2, 3, 0, false>(in, dst, n);
    case PixelLayout::ARGBPremultiplied:
        return storeT<1, 2, 3, 0, true>(in, dst, n);
    case PixelLayout::BGRA:
        return storeT<2, 1, 0, 3, false>(in, dst, n);
    case PixelLayout::BGRAPremultiplied:
        return storeT<2, 1, 0, 3, true>(in, dst, n);
    case PixelLayout::RGBA:
        return storeT<0, 1, 2, 3, false>(in, dst, n);
    case PixelLayout::RGBAPremultiplied:
        return storeT<0, 1, 2, 3, true>(in, dst, n);
    }
}

FW_VECTOR_CLONES void colorMatrix(const float* __restrict in, float* __restrict out, int n,
                                  const params::ColorMatrix& m) {
    const Vector4 R = m.red, G = m.green, B = m.blue, A = m.alpha, O = m.bias;
    for (int i = 0; i < n; ++i, in += 4, out += 4) {
        // The matrix works on straight colour; a transparent pixel reads as colour zero rather
        // than dividing by zero.
        const float ia = inverseAlpha(in[3]);
        const float r = in[0] * ia, g = in[1] * ia, b = in[2] * ia, a = in[3];
        const float r2 = clamp01(R.x * r + R.y * g + R.z * b + R.w * a + O.x);
        const float g2 = clamp01(G.x * r + G.y * g + G.z * b + G.w * a + O.y);
        const float b2 = clamp01(B.x * r + B.y * g + B.z * b + B.w * a + O.z);
        const float a2 = clamp01(A.x * r + A.y * g + A.z * b + A.w * a + O.w);
        // Results are premultiplied by the new alpha, so a matrix that lowers alpha also scales
        // the stored colour down.
        out[0] = r2 * a2;
        out[1] = g2 * a2;
        out[2] = b2 * a2;
        out[3] = a2;
    }
}

namespace {

#if defined(__x86_64__)
// fastmath::pow on eight values at once, step for step the same operations, so the pixels are
// the same as on the baseline processor.
__attribute__((target("avx2"))) __m256 pow8(__m256 x, __m256 power) {
    // log2
    const __m256 xc = _mm256_max_ps(x, _mm256_set1_ps(1e-30f));
    const __m256i bits = _mm256_castps_si256(xc);
    const __m256 e = _mm256_cvtepi32_ps(_mm256_sub_epi32(_mm256_srli_epi32(bits, 23), _mm256_set1_epi32(127)));
    __m256 m = _mm256_castsi256_ps(
        _mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi32(0x007fffff)), _mm256_set1_epi32(0x3f800000)));
    // A lane mask with blends replaces the scalar ternaries, giving identical values lane by lane.
    const __m256 high = _mm256_cmp_ps(m, _mm256_set1_ps(1.41421356f), _CMP_GT_OQ);
    m = _mm256_blendv_ps(m, _mm256_mul_ps(m, _mm256_set1_ps(0.5f)), high);
    const __m256 ef = _mm256_blendv_ps(e, _mm256_add_ps(e, _mm256_set1_ps(1.0f)), high);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 t = _mm256_div_ps(_mm256_sub_ps(m, one), _mm256_add_ps(m, one));
    const __m256 t2 = _mm256_mul_ps(t, t);
    __m256 series = _mm256_add_ps(_mm256_set1_ps(0.285714286f), _mm256_mul_ps(t2, _mm256_set1_ps(0.222222222f)));
    series = _mm256_add_ps(_mm256_set1_ps(0.4f), _mm256_mul_ps(t2, series));
    series = _mm256_add_ps(_mm256_set1_ps(0.666666667f), _mm256_mul_ps(t2, series));
    series = _mm256_add_ps(_mm256_set1_ps(2.0f), _mm256_mul_ps(t2, series));
    series = _mm256_mul_ps(t, series);
    const __m256 log = _mm256_add_ps(ef, _mm256_mul_ps(series, _mm256_set1_ps(1.44269504f)));
    // exp2
    __m256 y = _mm256_mul_ps(power, log);
    y = _mm256_min_ps(_mm256_max_ps(y, _mm256_set1_ps(-126.0f)), _mm256_set1_ps(126.0f));
    // Truncation goes toward zero; the blend subtracts 1 where that lands above y, which gives the
    // floor, so −1.5 truncates to −1 and then becomes −2.
    __m256 fl = _mm256_cvtepi32_ps(_mm256_cvttps_epi32(y));
    fl = _mm256_blendv_ps(fl, _mm256_sub_ps(fl, one), _mm256_cmp_ps(fl, y, _CMP_GT_OQ));
    const __m256 z = _mm256_mul_ps(_mm256_sub_ps(y, fl), _mm256_set1_ps(0.693147181f));
    __m256 p = _mm256_add_ps(_mm256_set1_ps(0.000198412698f), _mm256_mul_ps(z, _mm256_set1_ps(0.0000248015873f)));
    // Horner's steps run from the innermost coefficient outward, in the same order as the scalar
    // nested expression.
    for (const float c : {0.00138888889f, 0.00833333333f, 0.0416666667f, 0.166666667f, 0.5f, 1.0f, 1.0f})
        p = _mm256_add_ps(_mm256_set1_ps(c), _mm256_mul_ps(z, p));
    const __m256i scale = _mm256_slli_epi32(_mm256_add_epi32(_mm256_cvttps_epi32(fl), _mm256_set1_epi32(127)), 23);
    const __m256 r = _mm256_mul_ps(p, _mm256_castsi256_ps(scale));
    // The mask zeroes lanes where x is not greater than zero, NaN included, as the scalar select
    // does.
    return _mm256_and_ps(r, _mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_GT_OQ));
}

__attribute__((target("avx2"))) void powersAvx2(float* values, int n, float power) {
    const __m256 p = _mm256_set1_ps(power);
    int j = 0;
    // Eight lanes at a time with unaligned loads; the fewer than eight values left over take the
    // scalar path.
    for (; j + 8 <= n; j += 8)
        _mm256_storeu_ps(values + j, pow8(_mm256_loadu_ps(values + j), p));
    for (; j < n; ++j)
        values[j] = fastmath::pow(values[j], power);
}
#endif

// values[j] = values[j]^power.
void powers(float* values, int n, float power) {
#if defined(__x86_64__)
    // As a function-local static, the processor check runs only on the first call.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        powersAvx2(values, n, power);
        return;
    }
#endif
    for (int j = 0; j < n; ++j)
        values[j] = fastmath::pow(values[j], power);
}

} // namespace

// The powers run over a block of straight colours in a row of their own, where they vectorise
// (across the interleaved pixels they did not).
void gamma(const float* __restrict in, float* __restrict out, int n, float power) {
    // 64 pixels give 192 floats on the stack per block.
    constexpr int block = 64;
    float colour[3 * block];
    for (int start = 0; start < n; start += block, in += 4 * block, out += 4 * block) {
        // The last block may be shorter; for example, n = 150 runs blocks of 64, 64 and 22.
        const int m = n - start < block ? n - start : block;
        for (int i = 0; i < m; ++i) {
            const float ia = inverseAlpha(in[4 * i + 3]);
            colour[3 * i] = in[4 * i] * ia;
            colour[3 * i + 1] = in[4 * i + 1] * ia;
            colour[3 * i + 2] = in[4 * i + 2] * ia;
        }
        powers(colour, 3 * m, power);
        for (int i = 0; i < m; ++i) {
            const float a = in[4 * i + 3];
            // Colour is premultiplied again by the unchanged alpha.
            out[4 * i] = colour[3 * i] * a;
            out[4 * i + 1] = colour[3 * i + 1] * a;
            out[4 * i + 2] = colour[3 * i + 2] * a;
            out[4 * i + 3] = a;
        }
    }
}

FW_VECTOR_CLONES void colorControls(const float* __restrict in, float* __restrict out, int n,
                                    const params::ColorControls& c) {
    // The parameters are narrowed to float once, outside the loop.
    const float s = float(c.saturation), br = float(c.brightness), ct = float(c.contrast);
    for (int i = 0; i < n; ++i, in += 4, out += 4) {
        const float a = in[3], ia = inverseAlpha(a);
        const float r = in[0] * ia, g = in[1] * ia, b = in[2] * ia;
        const float l = 0.2125f * r + 0.7154f * g + 0.0721f * b;
        // Saturation, brightness and contrast fold into one expression per channel: (l + s·(c − l)
        // + br − 0.5)·ct + 0.5.
        const float r3 = clamp01((l + s * (r - l) + br - 0.5f) * ct + 0.5f);
        const float g3 = clamp01((l + s * (g - l) + br - 0.5f) * ct + 0.5f);
        const float b3 = clamp01((l + s * (b - l) + br - 0.5f) * ct + 0.5f);
        out[0] = r3 * a;
        out[1] = g3 * a;
        out[2] = b3 * a;
        out[3] = a;
    }
}

FW_VECTOR_CLONES void chromaKey(const float* __restrict image, const float* __restrict original, float* __restrict out,
                                int n, const params::ChromaKey& k) {
    const float kr = k.key.r, kg = k.key.g, kb = k.key.b;
    const float inner = float(k.range * k.range);
    const float outer = float((k.range + k.feather) * (k.range + k.feather));
    const float span = outer - inner;
    // A zero or negative feather makes the span non-positive; the ramp then becomes a step, and
    // invSpan is never used.
    const float invSpan = span > 0.0f ? 1.0f / span : 0.0f;
    for (int i = 0; i < n; ++i, image += 4, original += 4, out += 4) {
        // The key comes from the original's straight colour, but the factor scales all four
        // channels of the picture, which keeps it premultiplied.
        const float ia = inverseAlpha(original[3]);
        const float dr = original[0] * ia - kr, dg = original[1] * ia - kg, db = original[2] * ia - kb;
        const float d2 = dr * dr + dg * dg + db * db;
        // Without a feather the ramp is a step: keyed inside the range, kept outside.
        const float ramp = span > 0.0f ? clamp01((d2 - inner) * invSpan) : 1.0f;
        // Colours read from 8-bit pixels carry float rounding; a distance within 1e-7 of
        // the range (far below one 8-bit step) counts as inside it.
        const float key = d2 <= inner + 1e-7f ? 0.0f : (d2 > outer ? 1.0f : ramp);
        // For example, a key range of 0.5 and feather of 0.2 give inner 0.25 and outer 0.49, so d²
        // = 0.37 yields a factor of 0.5.
        out[0] = image[0] * key;
        out[1] = image[1] * key;
        out[2] = image[2] * key;
        out[3] = image[3] * key;
    }
}

FW_VECTOR_CLONES void sourceOver(const float* __restrict fg, const float* __restrict bg, float* __restrict out, int n) {
    for (int i = 0; i < 4 * n; i += 4) {
        // An opaque foreground gives the background zero weight; a transparent one lets it through
        // whole.
        const float t = 1.0f - fg[i + 3];
        out[i] = fg[i] + bg[i] * t;
        out[i + 1] = fg[i + 1] + bg[i + 1] * t;
        out[i + 2] = fg[i + 2] + bg[i + 2] * t;
        out[i + 3] = fg[i + 3] + bg[i + 3] * t;
    }
}

FW_VECTOR_CLONES void unsharpCombine(const float* __restrict in, const float* __restrict blurred, float* __restrict out,
                                     int n, float intensity) {
    for (int i = 0; i < 4 * n; i += 4) {
        // Alpha is sharpened and clamped first, so the colours can be clamped to [0, a] and stay
        // no larger than alpha.
        const float a = clamp01(in[i + 3] + intensity * (in[i + 3] - blurred[i + 3]));
        out[i] = std::clamp(in[i] + intensity * (in[i] - blurred[i]), 0.0f, a);
        out[i + 1] = std::clamp(in[i + 1] + intensity * (in[i + 1] - blurred[i + 1]), 0.0f, a);
        out[i + 2] = std::clamp(in[i + 2] + intensity * (in[i + 2] - blurred[i + 2]), 0.0f, a);
        out[i + 3] = a;
    }
}

FW_VECTOR_CLONES void fakeMiniature(const float* sharp, const float* medium, const float* large, float* out, int n,
                                    int x0, int y, const params::FakeMiniature& f, double originX, double originY,
                                    double width, double height) {
    const double ax = f.vector0.x * width, ay = f.vector0.y * height;
    const double dx = f.vector1.x * width - ax, dy = f.vector1.y * height - ay;
    const double len = std::hypot(dx, dy);
    // Coincident focus points (length ≤ 1e-6) or a non-finite length leave no line, so the row is
    // a copy of the sharp input.
    if (!(len > 1e-6) || !std::isfinite(len)) {
        std::copy(sharp, sharp + 4 * n, out);
        return;
    }
    // For example, height 1000 and blurDistance 1 give (700 − 30)/3 · 0.5 + 30 ≈ 141.7 pixels.
    const double D = std::max(1.0, (0.7 * height - 30.0) / 3.0 * (f.blurDistance - 0.5) + 30.0);
    // Distance to the line = |cross(direction, p − A)| / |direction|, linear in x along a row.
    const double py = y + 0.5 - originY - ay;
    // py is fixed for the row, so only the x term varies; base is the value at the first pixel
    // centre x0 + 0.5.
    const float ux = float(-dy / (len * D)), base = float((dx * py - dy * (x0 + 0.5 - originX - ax)) / (len * D));
    // base + i·ux with ux = −dy/(len·D) is the signed distance ÷ D at pixel i.
    for (int i = 0; i < n; ++i) {
        const float signedT = base + ux * float(i);
        // The side of the line does not matter, and beyond distance D the factor stays at 1, which
        // is the large blur.
        const float t = std::min(std::fabs(signedT), 1.0f);
        const float u = 2.0f * t;
        const bool near = u < 1.0f;
        // For example, t = 0.3 gives 60% of the way from sharp to medium, and t = 0.8 gives 60% of
        // the way from medium to large.
        const float w = near ? u : u - 1.0f;
        for (int c = 0; c < 4; ++c) {
            const float from = near ? sharp[4 * i + c] : medium[4 * i + c];
            const float to = near ? medium[4 * i + c] : large[4 * i + c];
            out[4 * i + c] = from + (to - from) * w;
        }
    }
}

void checkerboard(float* out, int n, int x0, int y, const params::Checkerboard& c) {
    const double w = c.width;
    // For example, with width 80 and centre y 150, y = 229 gives floor(0.99) = 0 and y = 230 gives
    // row 1.
    const long row = long(std::floor((y + 0.5 - c.center.y) / w));
    // Both colours are premultiplied once, outside the loop.
    const float p0[4] = {c.color0.r * c.color0.a, c.color0.g * c.color0.a, c.color0.b * c.color0.a, c.color0.a};
    const float p1[4] = {c.color1.r * c.color1.a, c.color1.g * c.color1.a, c.color1.b * c.color1.a, c.color1.a};
    for (int i = 0; i < n; ++i) {
        const long column = long(std::floor((x0 + i + 0.5 - c.center.x) / w));
        // An even column + row picks color0, so the square with its lower-left corner on the
        // centre, at (0, 0), has color0; & 1 also works for negative indices, since −1 & 1 is 1.
        const float* p = ((column + row) & 1) == 0 ? p0 : p1;
        out[4 * i] = p[0];
        out[4 * i + 1] = p[1];
        out[4 * i + 2] = p[2];
        out[4 * i + 3] = p[3];
    }
}

} // namespace imaging::kernels
