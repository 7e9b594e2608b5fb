/*
 * Inner loops over rows of floats: scaled copies and sums of rows, weighted sums of many rows,
 * differences, scaling, running RGBA sums and one horizontal filter pass. weightedSum and
 * horizontalTaps choose between an AVX2 and an SSE body by a processor test done once per process
 * and kept in a function-local static, and fall back to a scalar loop off x86-64; the other loops
 * leave that choice to FW_VECTOR_CLONES. Each vector body works in fixed blocks and passes the
 * remaining columns to a scalar tail that adds terms in the same order as the vector lanes.
 */
#include "RowLoops.h"

#include "AxisFilter.h"
#include "VectorClones.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace imaging::rows {

FW_VECTOR_CLONES void setScaled(float* __restrict dst, const float* __restrict src, float w, int n) {
    for (int i = 0; i < n; ++i)
        dst[i] = w * src[i];
}

// Accumulates into dst, so dst must already hold the partial sum, for instance from setScaled.
FW_VECTOR_CLONES void addScaled(float* __restrict dst, const float* __restrict src, float w, int n) {
    for (int i = 0; i < n; ++i)
        dst[i] += w * src[i];
}

namespace {

// dst[x …] one float at a time: the vector loops' tails, and the whole row elsewhere.
[[gnu::always_inline]] inline void weightedSumFrom(float* __restrict dst, const float* const* src, const float* w,
                                                   int count, int x, int n) {
    // Starts at x rather than 0 so that a vector body can hand over only the columns past its last
    // full block; whenever x < n, w[0] and src[0] are read, so count must be at least 1.
    for (; x < n; ++x) {
        // The first term sets acc and later rows are added with k ascending, the order each vector
        // lane keeps too.
        float acc = w[0] * src[0][x];
        for (int k = 1; k < count; ++k)
            acc += w[k] * src[k][x];
        dst[x] = acc;
    }
}

#if defined(__x86_64__)
// Thirty-two floats of dst at a time, their sums kept in registers while every row is read.
__attribute__((target("avx2"))) void weightedSumAvx2(float* __restrict dst, const float* const* src, const float* w,
                                                     int count, int n) {
    int x = 0;
    // Blocks of 32 columns held as four 8-float registers; with n = 70 the blocks cover columns 0
    // to 63 and the scalar tail does 64 to 69.
    for (; x + 32 <= n; x += 32) {
        const __m256 w0 = _mm256_broadcast_ss(w);
        const float* s0 = src[0] + x;
        // Row 0 starts the sums with a multiply, as the scalar loop's acc = w[0]·src[0][x] does,
        // instead of adding to zero.
        __m256 a0 = _mm256_mul_ps(w0, _mm256_loadu_ps(s0));
        __m256 a1 = _mm256_mul_ps(w0, _mm256_loadu_ps(s0 + 8));
        __m256 a2 = _mm256_mul_ps(w0, _mm256_loadu_ps(s0 + 16));
        __m256 a3 = _mm256_mul_ps(w0, _mm256_loadu_ps(s0 + 24));
        for (int k = 1; k < count; ++k) {
            const __m256 wk = _mm256_broadcast_ss(w + k);
            const float* sk = src[k] + x;
            a0 = _mm256_add_ps(a0, _mm256_mul_ps(wk, _mm256_loadu_ps(sk)));
            a1 = _mm256_add_ps(a1, _mm256_mul_ps(wk, _mm256_loadu_ps(sk + 8)));
            a2 = _mm256_add_ps(a2, _mm256_mul_ps(wk, _mm256_loadu_ps(sk + 16)));
            a3 = _mm256_add_ps(a3, _mm256_mul_ps(wk, _mm256_loadu_ps(sk + 24)));
        }
        _mm256_storeu_ps(dst + x, a0);
        _mm256_storeu_ps(dst + x + 8, a1);
        _mm256_storeu_ps(dst + x + 16, a2);
        _mm256_storeu_ps(dst + x + 24, a3);
    }
    // x is the first column no block wrote.
    weightedSumFrom(dst, src, w, count, x, n);
}

void weightedSumSse(float* __restrict dst, const float* const* src, const float* w, int count, int n) {
    int x = 0;
    // The same scheme with 16 columns as four 4-float registers, for x86-64 processors without
    // AVX2.
    for (; x + 16 <= n; x += 16) {
        const __m128 w0 = _mm_set1_ps(w[0]);
        const float* s0 = src[0] + x;
        __m128 a0 = _mm_mul_ps(w0, _mm_loadu_ps(s0));
        __m128 a1 = _mm_mul_ps(w0, _mm_loadu_ps(s0 + 4));
        __m128 a2 = _mm_mul_ps(w0, _mm_loadu_ps(s0 + 8));
        __m128 a3 = _mm_mul_ps(w0, _mm_loadu_ps(s0 + 12));
        for (int k = 1; k < count; ++k) {
            const __m128 wk = _mm_set1_ps(w[k]);
            const float* sk = src[k] + x;
            a0 = _mm_add_ps(a0, _mm_mul_ps(wk, _mm_loadu_ps(sk)));
            a1 = _mm_add_ps(a1, _mm_mul_ps(wk, _mm_loadu_ps(sk + 4)));
            a2 = _mm_add_ps(a2, _mm_mul_ps(wk, _mm_loadu_ps(sk + 8)));
            a3 = _mm_add_ps(a3, _mm_mul_ps(wk, _mm_loadu_ps(sk + 12)));
        }
        _mm_storeu_ps(dst + x, a0);
        _mm_storeu_ps(dst + x + 4, a1);
        _mm_storeu_ps(dst + x + 8, a2);
        _mm_storeu_ps(dst + x + 12, a3);
    }
    weightedSumFrom(dst, src, w, count, x, n);
}
#endif

} // namespace

void weightedSum(float* __restrict dst, const float* const* src, const float* w, int count, int n) {
#if defined(__x86_64__)
    // Tested on the first call only; later calls reuse the answer.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        weightedSumAvx2(dst, src, w, count, n);
    else
        weightedSumSse(dst, src, w, count, n);
#else
    weightedSumFrom(dst, src, w, count, 0, n);
#endif
}

FW_VECTOR_CLONES void setDifference(float* __restrict dst, const float* __restrict hi, const float* __restrict lo,
                                    int n) {
    for (int i = 0; i < n; ++i)
        dst[i] = hi[i] - lo[i];
}

FW_VECTOR_CLONES void addDifference(float* __restrict dst, const float* __restrict hi, const float* __restrict lo,
                                    int n) {
    for (int i = 0; i < n; ++i)
        dst[i] += hi[i] - lo[i];
}

FW_VECTOR_CLONES void scale(float* __restrict dst, float w, int n) {
    for (int i = 0; i < n; ++i)
        dst[i] *= w;
}

// out holds pixels + 1 RGBA entries and its first is zeroed, so the sum of pixels a to b − 1 in a
// channel is entry b minus entry a; with red values 1, 2, 3 the red entries become 0, 1, 3, 6.
void prefixSums(const float* __restrict src, float* __restrict out, int pixels) {
    // The running totals stay in locals, so each output entry is written once and never read back.
    float r = 0, g = 0, b = 0, a = 0;
    out[0] = out[1] = out[2] = out[3] = 0;
    for (int x = 0; x < pixels; ++x) {
        r += src[4 * x];
        g += src[4 * x + 1];
        b += src[4 * x + 2];
        a += src[4 * x + 3];
        out[4 * x + 4] = r;
        out[4 * x + 5] = g;
        out[4 * x + 6] = b;
        out[4 * x + 7] = a;
    }
}

namespace {

// Output pixel i of the horizontal pass. Even and odd taps are summed apart and added at the
// end, on every processor alike, so that the AVX2 loop (two neighbouring input pixels per
// vector) and the baseline give the same pixels.
#if defined(__x86_64__)
void horizontalTapsSse(const AxisFilter& f, const float* __restrict src, int srcFirst, float* __restrict dst) {
    const int count = f.outputCount();
    for (int i = 0; i < count; ++i) {
        const float* w = f.weights(i);
        // p is the first tap's pixel in src, so src must hold every pixel from srcFirst up to the
        // last tap of each output.
        const float* p = src + 4 * (f.first(i) - srcFirst);
        const int taps = f.count(i);
        __m128 even = _mm_setzero_ps(), odd = _mm_setzero_ps();
        int k = 0;
        // Taps go in pairs, even ones into one sum and odd ones into the other; with 5 taps the
        // loop runs for k = 0 and 2 and leaves k = 4 to the single-tap step below.
        for (; k + 1 < taps; k += 2) {
            even = _mm_add_ps(even, _mm_mul_ps(_mm_set1_ps(w[k]), _mm_loadu_ps(p + 4 * k)));
            odd = _mm_add_ps(odd, _mm_mul_ps(_mm_set1_ps(w[k + 1]), _mm_loadu_ps(p + 4 * k + 4)));
        }
        __m128 sum = _mm_add_ps(even, odd);
        // A leftover tap is added only after the even and odd sums are joined, the same order in
        // all three bodies.
        if (k < taps)
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(w[k]), _mm_loadu_ps(p + 4 * k)));
        _mm_storeu_ps(dst + 4 * i, sum);
    }
}

__attribute__((target("avx2"))) void horizontalTapsAvx2(const AxisFilter& f, const float* __restrict src, int srcFirst,
                                                        float* __restrict dst) {
    const int count = f.outputCount();
    for (int i = 0; i < count; ++i) {
        const float* w = f.weights(i);
        const float* p = src + 4 * (f.first(i) - srcFirst);
        const int taps = f.count(i);
        __m256 pair = _mm256_setzero_ps();
        int k = 0;
        // One 8-float load covers pixels k and k + 1; the low half is weighted by w[k] and the
        // high half by w[k + 1], so the halves hold the SSE body's even and odd sums.
        for (; k + 1 < taps; k += 2) {
            const __m256 weights =
                _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_broadcast_ss(w + k)), _mm_broadcast_ss(w + k + 1), 1);
            pair = _mm256_add_ps(pair, _mm256_mul_ps(weights, _mm256_loadu_ps(p + 4 * k)));
        }
        // Adding the two halves gives even + odd, as the SSE body does.
        __m128 sum = _mm_add_ps(_mm256_castps256_ps128(pair), _mm256_extractf128_ps(pair, 1));
        if (k < taps)
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_broadcast_ss(w + k), _mm_loadu_ps(p + 4 * k)));
        _mm_storeu_ps(dst + 4 * i, sum);
    }
}
#else
void horizontalTapsPlain(const AxisFilter& f, const float* __restrict src, int srcFirst, float* __restrict dst) {
    const int count = f.outputCount();
    for (int i = 0; i < count; ++i) {
        const float* w = f.weights(i);
        const float* p = src + 4 * (f.first(i) - srcFirst);
        const int taps = f.count(i);
        float even[4] = {}, odd[4] = {};
        int k = 0;
        for (; k + 1 < taps; k += 2)
            for (int c = 0; c < 4; ++c) {
                even[c] += w[k] * p[4 * k + c];
                odd[c] += w[k + 1] * p[4 * k + 4 + c];
            }
        for (int c = 0; c < 4; ++c) {
            float sum = even[c] + odd[c];
            if (k < taps)
                sum += w[k] * p[4 * k + c];
            dst[4 * i + c] = sum;
        }
    }
}
#endif

} // namespace

// Chosen like weightedSum: the processor is tested once per process, and off x86-64 only the plain
// body exists.
void horizontalTaps(const AxisFilter& f, const float* __restrict src, int srcFirst, float* __restrict dst) {
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        horizontalTapsAvx2(f, src, srcFirst, dst);
    else
        horizontalTapsSse(f, src, srcFirst, dst);
#else
    horizontalTapsPlain(f, src, srcFirst, dst);
#endif
}

} // namespace imaging::rows
