#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

// Branch-free approximations the compiler can vectorise, for per-pixel powers. Relative
// error below 2e-6 over the range the image engine uses, far under one 8-bit step.
namespace imaging::fastmath {

// x = m·2^e with m in [√½, √2); log2 m = 2/ln 2 · atanh(t), t = (m − 1)/(m + 1). Selects
// instead of branches, so that loops calling it vectorise.
[[gnu::always_inline]] inline float log2(float x) {
    x = std::max(x, 1e-30f);
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
    const float e = float(int(bits >> 23) - 127);
    float m = std::bit_cast<float>((bits & 0x007fffffu) | 0x3f800000u);
    const bool high = m > 1.41421356f;
    m = high ? m * 0.5f : m;
    const float ef = high ? e + 1.0f : e;
    const float t = (m - 1.0f) / (m + 1.0f);
    const float t2 = t * t;
    const float series = t * (2.0f + t2 * (0.666666667f + t2 * (0.4f + t2 * (0.285714286f + t2 * 0.222222222f))));
    return ef + series * 1.44269504f;
}
// 2^y = 2^floor(y) · e^(f ln 2), the second factor by its Taylor series to the 8th power
// (error below 2e-7 on [0, 1)).
[[gnu::always_inline]] inline float exp2(float y) {
    y = std::min(std::max(y, -126.0f), 126.0f);
    float fl = float(int(y));
    fl = fl > y ? fl - 1.0f : fl;
    const float f = y - fl;
    const float z = f * 0.693147181f;
    const float p =
        1.0f
        + z
              * (1.0f
                 + z
                       * (0.5f
                          + z
                                * (0.166666667f
                                   + z
                                         * (0.0416666667f
                                            + z
                                                  * (0.00833333333f
                                                     + z
                                                           * (0.00138888889f
                                                              + z * (0.000198412698f + z * 0.0000248015873f)))))));
    const std::uint32_t scale = std::uint32_t(int(fl) + 127) << 23;
    return p * std::bit_cast<float>(scale);
}
// x^p for x ≥ 0 (0 for x ≤ 0).
[[gnu::always_inline]] inline float pow(float x, float p) {
    const float r = exp2(p * log2(x));
    return x > 0.0f ? r : 0.0f;
}
} // namespace imaging::fastmath
