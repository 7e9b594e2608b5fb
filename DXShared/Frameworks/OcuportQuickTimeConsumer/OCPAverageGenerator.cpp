/*
 * Averages a ring of float samples, counting only the slots written since the last reset.
 */
#include "OCPAverageGenerator.h"

#include <algorithm>

OCPAverageGenerator::OCPAverageGenerator() : OCPAverageGenerator(20) {}

// A length of 0 becomes 1, so the ring always has a slot and addValue's wrap test can be met.
OCPAverageGenerator::OCPAverageGenerator(unsigned length) : m_length(std::max(1u, length)), m_values(m_length, 0.0f) {}

void OCPAverageGenerator::addValue(float value) {
    m_values[m_index] = value;
    if (++m_index == m_length) {
        m_index = 0;
        m_filled = true;
    }
}

// Old samples stay in the ring, but count() is 0 until new ones overwrite them.
void OCPAverageGenerator::reset() {
    m_index = 0;
    m_filled = false;
}

float OCPAverageGenerator::average() const {
    const unsigned n = count();
    if (n == 0) {
        return 0.0f;
    }
    float sum = 0.0f;
    for (unsigned i = 0; i < n; ++i) {
        sum += m_values[i];
    }
    return sum / float(n);
}

float OCPAverageGenerator::averageWithoutPeak() const {
    const unsigned n = count();
    if (n < 2) {
        return 0.0f;
    }
    float sum = 0.0f;
    float peak = 0.0f;
    for (unsigned i = 0; i < n; ++i) {
        sum += m_values[i];
        peak = std::max(peak, m_values[i]);
    }
    // With samples 2, 5 and 3: (10 − 5) / 2 = 2.5.
    return (sum - peak) / float(n - 1);
}
