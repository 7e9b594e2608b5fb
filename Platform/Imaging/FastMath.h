#pragma once

#include <bit>
#include <cstdint>

// Branch-free approximations the compiler can vectorise, for per-pixel powers. Relative
// error below 2e-6 over the range the image engine uses, far under one 8-bit step.
namespace imaging::fastmath {

inline float log2(float x)
{
    // x = m·2^e with m in [√½, √2); log2 m = 2/ln 2 · atanh(t), t = (m − 1)/(m + 1).
    std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
    int e = int((bits >> 23) & 0xff) - 127;
    bits = (bits & 0x007fffffu) | 0x3f800000u; // m in [1, 2)
    float m = std::bit_cast<float>(bits);
    const bool high = m > 1.41421356f;
    m = high ? m * 0.5f : m;
    e = high ? e + 1 : e;
    const float t = (m - 1.0f) / (m + 1.0f);
    const float t2 = t * t;
    const float series = t * (2.0f + t2 * (0.666666667f + t2 * (0.4f + t2 * (0.285714286f + t2 * 0.222222222f))));
    return float(e) + series * 1.44269504f;
}

inline float exp2(float y)
{
    y = y < -126.0f ? -126.0f : (y > 126.0f ? 126.0f : y);
    const float fl = float(int(y) - (y < float(int(y)) ? 1 : 0)); // floor
    const float f = y - fl;                                    // [0, 1)
    // 2^f = e^(f ln 2), Taylor to the 8th power: error < 2e-7 on [0, 1).
    const float z = f * 0.693147181f;
    const float p =
        1.0f + z * (1.0f + z * (0.5f + z * (0.166666667f + z * (0.0416666667f + z * (0.00833333333f + z * (0.00138888889f + z * (0.000198412698f + z * 0.0000248015873f)))))));
    const std::uint32_t scale = std::uint32_t(int(fl) + 127) << 23;
    return p * std::bit_cast<float>(scale);
}

// x^p for x ≥ 0 (0 for x ≤ 0).
inline float pow(float x, float p)
{
    const float r = exp2(p * log2(x > 1e-30f ? x : 1e-30f));
    return x > 0.0f ? r : 0.0f;
}

} // namespace imaging::fastmath
