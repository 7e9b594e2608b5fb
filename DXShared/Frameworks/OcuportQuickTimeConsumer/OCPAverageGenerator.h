#pragma once

#include <vector>

// A moving average over the last `length` values (a ring that counts only the slots
// written since the last reset).
class OCPAverageGenerator {
public:
    OCPAverageGenerator();
    explicit OCPAverageGenerator(unsigned length);

    void addValue(float value);
    void reset();
    float average() const;
    // The mean without the largest value (the largest starts at 0, so negative values never
    // count as the peak); 0 with fewer than two values.
    float averageWithoutPeak() const;

private:
    unsigned count() const { return m_filled ? m_length : m_index; }

    unsigned m_index = 0;
    unsigned m_length = 0;
    bool m_filled = false;
    std::vector<float> m_values;
};
