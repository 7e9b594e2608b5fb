#include "PixelKernels.h"

#include "FastMath.h"
#include "VectorClones.h"

#include <algorithm>
#include <cmath>

namespace imaging::kernels {

namespace {

inline float clamp01(float v)
{
    return std::min(std::max(v, 0.0f), 1.0f);
}

// 1/a, or 0 for a transparent pixel. The division runs unconditionally so that the loops
// stay branch-free and vectorise.
inline float inverseAlpha(float a)
{
    const float inv = 1.0f / std::max(a, 1e-30f);
    return a > 0.0f ? inv : 0.0f;
}

template <int R, int G, int B, int A, bool Premultiplied>
[[gnu::always_inline]] inline void loadT(const std::uint8_t* __restrict src, float* __restrict out, int n)
{
    constexpr float k = 1.0f / 255.0f;
    for (int i = 0; i < n; ++i, src += 4, out += 4) {
        const float a = float(src[A]) * k;
        const float f = Premultiplied ? k : k * a;
        out[0] = float(src[R]) * f;
        out[1] = float(src[G]) * f;
        out[2] = float(src[B]) * f;
        out[3] = a;
    }
}

template <int R, int G, int B, int A, bool Premultiplied>
[[gnu::always_inline]] inline void storeT(const float* __restrict in, std::uint8_t* __restrict dst, int n)
{
    for (int i = 0; i < n; ++i, in += 4, dst += 4) {
        const float a = clamp01(in[3]);
        const float f = Premultiplied ? 255.0f : 255.0f * inverseAlpha(a);
        const float r = std::min(in[0] * f, Premultiplied ? a * 255.0f : 255.0f);
        const float g = std::min(in[1] * f, Premultiplied ? a * 255.0f : 255.0f);
        const float b = std::min(in[2] * f, Premultiplied ? a * 255.0f : 255.0f);
        dst[R] = std::uint8_t(std::max(r, 0.0f) + 0.5f);
        dst[G] = std::uint8_t(std::max(g, 0.0f) + 0.5f);
        dst[B] = std::uint8_t(std::max(b, 0.0f) + 0.5f);
        dst[A] = std::uint8_t(a * 255.0f + 0.5f);
    }
}

} // namespace

FW_VECTOR_CLONES void loadPixels(const std::uint8_t* src, PixelLayout layout, float* out, int n)
{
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

FW_VECTOR_CLONES void storePixels(const float* in, std::uint8_t* dst, PixelLayout layout, int n)
{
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

FW_VECTOR_CLONES void colorMatrix(
    const float* __restrict in, float* __restrict out, int n, const params::ColorMatrix& m)
{
    const Vector4 R = m.red, G = m.green, B = m.blue, A = m.alpha, O = m.bias;
    for (int i = 0; i < n; ++i, in += 4, out += 4) {
        const float ia = inverseAlpha(in[3]);
        const float r = in[0] * ia, g = in[1] * ia, b = in[2] * ia, a = in[3];
        const float r2 = clamp01(R.x * r + R.y * g + R.z * b + R.w * a + O.x);
        const float g2 = clamp01(G.x * r + G.y * g + G.z * b + G.w * a + O.y);
        const float b2 = clamp01(B.x * r + B.y * g + B.z * b + B.w * a + O.z);
        const float a2 = clamp01(A.x * r + A.y * g + A.z * b + A.w * a + O.w);
        out[0] = r2 * a2;
        out[1] = g2 * a2;
        out[2] = b2 * a2;
        out[3] = a2;
    }
}

// (No AVX2 clone: there the compiler keeps a branch and loses the vector loop.)
void gamma(const float* __restrict in, float* __restrict out, int n, float power)
{
    for (int i = 0; i < n; ++i, in += 4, out += 4) {
        const float a = in[3], ia = inverseAlpha(a);
        out[0] = fastmath::pow(in[0] * ia, power) * a;
        out[1] = fastmath::pow(in[1] * ia, power) * a;
        out[2] = fastmath::pow(in[2] * ia, power) * a;
        out[3] = a;
    }
}

FW_VECTOR_CLONES void colorControls(
    const float* __restrict in, float* __restrict out, int n, const params::ColorControls& c)
{
    const float s = float(c.saturation), br = float(c.brightness), ct = float(c.contrast);
    for (int i = 0; i < n; ++i, in += 4, out += 4) {
        const float a = in[3], ia = inverseAlpha(a);
        const float r = in[0] * ia, g = in[1] * ia, b = in[2] * ia;
        const float l = 0.2125f * r + 0.7154f * g + 0.0721f * b;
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
    int n, const params::ChromaKey& k)
{
    const float kr = k.key.r, kg = k.key.g, kb = k.key.b;
    const float inner = float(k.range * k.range);
    const float outer = float((k.range + k.feather) * (k.range + k.feather));
    const float span = outer - inner;
    const float invSpan = span > 0.0f ? 1.0f / span : 0.0f;
    for (int i = 0; i < n; ++i, image += 4, original += 4, out += 4) {
        const float ia = inverseAlpha(original[3]);
        const float dr = original[0] * ia - kr, dg = original[1] * ia - kg, db = original[2] * ia - kb;
        const float d2 = dr * dr + dg * dg + db * db;
        // Without a feather the ramp is a step: keyed inside the range, kept outside.
        const float ramp = span > 0.0f ? clamp01((d2 - inner) * invSpan) : 1.0f;
        // Colours read from 8-bit pixels carry float rounding; a distance within 1e-7 of
        // the range (far below one 8-bit step) counts as inside it.
        const float key = d2 <= inner + 1e-7f ? 0.0f : (d2 > outer ? 1.0f : ramp);
        out[0] = image[0] * key;
        out[1] = image[1] * key;
        out[2] = image[2] * key;
        out[3] = image[3] * key;
    }
}

FW_VECTOR_CLONES void sourceOver(const float* __restrict fg, const float* __restrict bg, float* __restrict out, int n)
{
    for (int i = 0; i < 4 * n; i += 4) {
        const float t = 1.0f - fg[i + 3];
        out[i] = fg[i] + bg[i] * t;
        out[i + 1] = fg[i + 1] + bg[i + 1] * t;
        out[i + 2] = fg[i + 2] + bg[i + 2] * t;
        out[i + 3] = fg[i + 3] + bg[i + 3] * t;
    }
}

FW_VECTOR_CLONES void unsharpCombine(
    const float* __restrict in, const float* __restrict blurred, float* __restrict out, int n, float intensity)
{
    for (int i = 0; i < 4 * n; i += 4) {
        const float a = clamp01(in[i + 3] + intensity * (in[i + 3] - blurred[i + 3]));
        out[i] = std::clamp(in[i] + intensity * (in[i] - blurred[i]), 0.0f, a);
        out[i + 1] = std::clamp(in[i + 1] + intensity * (in[i + 1] - blurred[i + 1]), 0.0f, a);
        out[i + 2] = std::clamp(in[i + 2] + intensity * (in[i + 2] - blurred[i + 2]), 0.0f, a);
        out[i + 3] = a;
    }
}

FW_VECTOR_CLONES void fakeMiniature(const float* sharp, const float* medium, const float* large, float* out, int n,
    int x0, int y, const params::FakeMiniature& f, double originX, double originY, double width, double height)
{
    const double ax = f.vector0.x * width, ay = f.vector0.y * height;
    const double dx = f.vector1.x * width - ax, dy = f.vector1.y * height - ay;
    const double len = std::hypot(dx, dy);
    if (!(len > 1e-6) || !std::isfinite(len)) {
        std::copy(sharp, sharp + 4 * n, out);
        return;
    }
    const double D = std::max(1.0, (0.7 * height - 30.0) / 3.0 * (f.blurDistance - 0.5) + 30.0);
    // Distance to the line = |cross(direction, p − A)| / |direction|, linear in x along a row.
    const double py = y + 0.5 - originY - ay;
    const float ux = float(-dy / (len * D)), base = float((dx * py - dy * (x0 + 0.5 - originX - ax)) / (len * D));
    // base + i·ux with ux = −dy/(len·D) is the signed distance ÷ D at pixel i.
    for (int i = 0; i < n; ++i) {
        const float signedT = base + ux * float(i);
        const float t = std::min(std::fabs(signedT), 1.0f);
        const float u = 2.0f * t;
        const bool near = u < 1.0f;
        const float w = near ? u : u - 1.0f;
        for (int c = 0; c < 4; ++c) {
            const float from = near ? sharp[4 * i + c] : medium[4 * i + c];
            const float to = near ? medium[4 * i + c] : large[4 * i + c];
            out[4 * i + c] = from + (to - from) * w;
        }
    }
}

void checkerboard(float* out, int n, int x0, int y, const params::Checkerboard& c)
{
    const double w = c.width;
    const long row = long(std::floor((y + 0.5 - c.center.y) / w));
    const float p0[4] = { c.color0.r * c.color0.a, c.color0.g * c.color0.a, c.color0.b * c.color0.a, c.color0.a };
    const float p1[4] = { c.color1.r * c.color1.a, c.color1.g * c.color1.a, c.color1.b * c.color1.a, c.color1.a };
    for (int i = 0; i < n; ++i) {
        const long column = long(std::floor((x0 + i + 0.5 - c.center.x) / w));
        const float* p = ((column + row) & 1) == 0 ? p0 : p1;
        out[4 * i] = p[0];
        out[4 * i + 1] = p[1];
        out[4 * i + 2] = p[2];
        out[4 * i + 3] = p[3];
    }
}

} // namespace imaging::kernels
