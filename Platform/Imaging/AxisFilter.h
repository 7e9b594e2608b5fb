#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace imaging {

// The taps of a one-dimensional resampling: for each output pixel of a run, a contiguous run
// of input pixels and their weights (summing to 1). Input positions outside [inputMin,
// inputMax) are folded onto the edge pixel, which repeats the edge instead of fading it.
class AxisFilter {
public:
    enum class Kernel { Lanczos3, Tent, Gaussian };

    // Output pixel X (centre X + 0.5) reads around input position (X + 0.5 − offset)/scale.
    // Shrinking (scale < 1) widens the kernel by 1/scale. For Gaussian, sigma is the standard
    // deviation in input pixels and the scale must be 1.
    AxisFilter(Kernel kernel, double scale, double offset, int outputStart, int outputCount, int inputMin, int inputMax,
               double sigma = 0);
    // The same filter, taken from a small cache of the filters made last: a capture path that
    // scales every frame alike computes its weights once, not per frame. Thread-safe.
    static std::shared_ptr<const AxisFilter> shared(Kernel kernel, double scale, double offset, int outputStart,
                                                    int outputCount, int inputMin, int inputMax, double sigma = 0);

    int outputStart() const { return m_outputStart; }
    int outputCount() const { return int(m_first.size()); }
    int first(int i) const { return m_first[i]; } // first input pixel of output i
    int count(int i) const { return m_count[i]; } // number of taps of output i
    const float* weights(int i) const { return m_weights.data() + m_offset[i]; }
    // The input pixels any output reads: [inputFirst, inputEnd).
    int inputFirst() const { return m_inputFirst; }
    int inputEnd() const { return m_inputEnd; }

private:
    int m_outputStart;
    std::vector<int> m_first;
    std::vector<int> m_count;
    std::vector<int> m_offset;
    std::vector<float> m_weights;
    int m_inputFirst = 0;
    int m_inputEnd = 0;
};

} // namespace imaging
