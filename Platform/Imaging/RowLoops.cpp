#include "RowLoops.h"

#include "AxisFilter.h"
#include "VectorClones.h"

namespace imaging::rows {

FW_VECTOR_CLONES void setScaled(float* __restrict dst, const float* __restrict src, float w, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = w * src[i];
}

FW_VECTOR_CLONES void addScaled(float* __restrict dst, const float* __restrict src, float w, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] += w * src[i];
}

FW_VECTOR_CLONES void setDifference(
    float* __restrict dst, const float* __restrict hi, const float* __restrict lo, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = hi[i] - lo[i];
}

FW_VECTOR_CLONES void addDifference(
    float* __restrict dst, const float* __restrict hi, const float* __restrict lo, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] += hi[i] - lo[i];
}

FW_VECTOR_CLONES void scale(float* __restrict dst, float w, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] *= w;
}

void prefixSums(const float* __restrict src, float* __restrict out, int pixels)
{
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

FW_VECTOR_CLONES void horizontalTaps(
    const AxisFilter& f, const float* __restrict src, int srcFirst, float* __restrict dst)
{
    const int count = f.outputCount();
    for (int i = 0; i < count; ++i) {
        const float* w = f.weights(i);
        const float* p = src + 4 * (f.first(i) - srcFirst);
        float r = 0, g = 0, b = 0, a = 0;
        const int taps = f.count(i);
        for (int k = 0; k < taps; ++k) {
            r += w[k] * p[4 * k];
            g += w[k] * p[4 * k + 1];
            b += w[k] * p[4 * k + 2];
            a += w[k] * p[4 * k + 3];
        }
        dst[4 * i] = r;
        dst[4 * i + 1] = g;
        dst[4 * i + 2] = b;
        dst[4 * i + 3] = a;
    }
}

} // namespace imaging::rows
