#pragma once

// The CPU evaluator's innermost loops over rows of floats, kept apart so that each is built
// for AVX2 as well as for the baseline processor (the loader picks one at start). Pointers
// never alias within one call.
namespace imaging {

class AxisFilter;

namespace rows {

void setScaled(float* dst, const float* src, float w, int n); // dst = w·src
void addScaled(float* dst, const float* src, float w, int n); // dst += w·src
// dst = w[0]·src[0] + w[1]·src[1] + … in that order (the same sums as setScaled followed by
// addScaled for each further row), in one pass over dst.
void weightedSum(float* dst, const float* const* src, const float* w, int count, int n);
void setDifference(float* dst, const float* hi, const float* lo, int n); // dst = hi − lo
void addDifference(float* dst, const float* hi, const float* lo, int n); // dst += hi − lo
void scale(float* dst, float w, int n);                                  // dst *= w
// Running sums of RGBA pixels: out[0] = 0, out[i + 1] = out[i] + src[i] (4 floats each).
void prefixSums(const float* src, float* out, int pixels);
// One row of the horizontal resampling pass: output pixel i of the filter from the input
// row src, whose first pixel is input index srcFirst.
void horizontalTaps(const AxisFilter& filter, const float* src, int srcFirst, float* dst);

} // namespace rows
} // namespace imaging
