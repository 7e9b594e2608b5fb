/*
 * Builds the taps of a one-dimensional resampling. The constructor maps each output pixel's centre
 * back to an input position and evaluates the kernel over its support, widened by 1/scale when
 * shrinking. It folds taps that fall outside the input onto the edge pixels, normalises the
 * weights and stores them with zero ends trimmed. All outputs' weights share one flat array,
 * located through m_first, m_count and m_offset. shared() keeps the sixteen most recently used
 * filters in a list, keyed by every constructor argument and guarded by a mutex.
 */
#include "AxisFilter.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <mutex>
#include <tuple>

namespace imaging {

namespace {

double sinc(double x) {
    // At 0 the formula is 0/0, so the limit value 1 is returned directly.
    if (std::abs(x) < 1e-9)
        return 1.0;
    const double px = M_PI * x;
    return std::sin(px) / px;
}

} // namespace

AxisFilter::AxisFilter(Kernel kernel, double scale, double offset, int outputStart, int outputCount, int inputMin,
                       int inputMax, double sigma)
    : m_outputStart(outputStart) {
    // Enlarging keeps the kernel at its own width; shrinking by 0.5 gives filterScale 0.5, so the
    // kernel spans twice as many input pixels and each output averages everything it covers.
    const double filterScale = std::min(1.0, std::abs(scale));
    double support = 1.0;
    switch (kernel) {
    case Kernel::Lanczos3:
        support = 3.0;
        break;
    case Kernel::Tent:
        support = 1.0;
        break;
    case Kernel::Gaussian:
        // Three standard deviations rounded up, never below 1: sigma 1.2 gives ceil(3.6) = 4.
        support = std::max(1.0, std::ceil(3.0 * sigma));
        break;
    }
    const double radius = support / filterScale;
    auto weightAt = [&](double d) {
        const double x = d * filterScale;
        switch (kernel) {
        case Kernel::Lanczos3:
            return std::abs(x) < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0;
        case Kernel::Tent:
            return std::max(0.0, 1.0 - std::abs(x));
        case Kernel::Gaussian:
            break;
        }
        // Only the Gaussian case breaks out of the switch to reach this line.
        return std::abs(x) <= support ? std::exp(-x * x / (2.0 * sigma * sigma)) : 0.0;
    };

    m_first.resize(std::max(0, outputCount));
    m_count.resize(m_first.size());
    m_offset.resize(m_first.size());
    // Starts inverted (first at the top, end at the bottom) so the min/max over outputs narrows it
    // to the span actually read.
    m_inputFirst = inputMax;
    m_inputEnd = inputMin;
    std::vector<double> w;
    for (int i = 0; i < outputCount; ++i) {
        // Worked case, Tent kernel, scale 0.5, offset 0, output 0, inputMin 0: centre = 0.5/0.5 −
        // 0.5 = 0.5 and radius = 2.
        const double centre = (outputStart + i + 0.5 - offset) / scale - 0.5; // in input pixel indices
        // floor + 1 and ceil − 1 keep only taps strictly inside the radius. In the example lo = −1
        // and hi = 2, giving weights 0.25, 0.75, 0.75, 0.25.
        const int lo = int(std::floor(centre - radius)) + 1;
        const int hi = int(std::ceil(centre + radius)) - 1;
        // Taps folded onto [inputMin, inputMax − 1].
        const int first = std::clamp(lo, inputMin, inputMax - 1);
        const int last = std::clamp(hi, inputMin, inputMax - 1);
        // Clamping is monotone, so every folded tap index lands inside [first, last] and indexes w
        // safely.
        w.assign(size_t(last - first + 1), 0.0);
        double sum = 0;
        for (int k = lo; k <= hi; ++k) {
            const double wk = weightAt(k - centre);
            if (wk == 0.0)
                continue;
            // In the example, tap −1 folds onto pixel 0, so w becomes 1.0, 0.75, 0.25 with sum 2.
            w[size_t(std::clamp(k, inputMin, inputMax - 1) - first)] += wk;
            sum += wk;
        }
        // A near-zero sum cannot be divided by, so the output copies a single pixel instead.
        if (std::abs(sum) < 1e-12) { // the nearest input pixel alone
            std::fill(w.begin(), w.end(), 0.0);
            const int nearest = std::clamp(int(std::lround(centre)), first, last);
            w[size_t(nearest - first)] = 1.0;
            sum = 1.0;
        }
        // Trim zero weights at both ends so the tap runs stay short.
        size_t a = 0, b = w.size();
        // The bounds stop one short so at least one tap always survives the trim.
        while (a + 1 < b && w[a] == 0.0)
            ++a;
        while (b > a + 1 && w[b - 1] == 0.0)
            --b;
        m_first[size_t(i)] = first + int(a);
        m_count[size_t(i)] = int(b - a);
        // weights(i) returns m_weights plus this offset.
        m_offset[size_t(i)] = int(m_weights.size());
        for (size_t k = a; k < b; ++k)
            m_weights.push_back(float(w[k] / sum));
        m_inputFirst = std::min(m_inputFirst, m_first[size_t(i)]);
        m_inputEnd = std::max(m_inputEnd, m_first[size_t(i)] + m_count[size_t(i)]);
    }
    // With outputCount 0 the bounds stay inverted, so they collapse to an empty range at inputMin.
    if (m_inputEnd <= m_inputFirst)
        m_inputFirst = m_inputEnd = inputMin;
}

std::shared_ptr<const AxisFilter> AxisFilter::shared(Kernel kernel, double scale, double offset, int outputStart,
                                                     int outputCount, int inputMin, int inputMax, double sigma) {
    using Key = std::tuple<Kernel, double, double, int, int, int, int, double>;
    struct Entry {
        Key key;
        std::shared_ptr<const AxisFilter> filter;
    };
    // A few frames' worth of filters (two axes of a handful of resampling steps).
    constexpr size_t capacity = 16;
    static std::mutex mutex;
    static std::list<Entry> recent; // most recently used first
    const Key key{kernel, scale, offset, outputStart, outputCount, inputMin, inputMax, sigma};
    {
        std::lock_guard lock(mutex);
        for (auto it = recent.begin(); it != recent.end(); ++it) {
            if (it->key == key) {
                // splice relinks the node without invalidating it, so it->filter is still valid to
                // return.
                recent.splice(recent.begin(), recent, it);
                return it->filter;
            }
        }
    }
    // A miss builds the filter outside the lock so other threads' lookups are not held up
    // meanwhile.
    auto filter =
        std::make_shared<const AxisFilter>(kernel, scale, offset, outputStart, outputCount, inputMin, inputMax, sigma);
    std::lock_guard lock(mutex);
    recent.push_front({key, filter});
    // Evicts the least recently used entry once more than sixteen are held.
    if (recent.size() > capacity)
        recent.pop_back();
    return filter;
}

} // namespace imaging
