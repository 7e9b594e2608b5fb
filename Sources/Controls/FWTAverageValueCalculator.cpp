/*
 * Keeps a running average over a fixed-size ring of floats. Once the ring is full, addValue
 * overwrites the oldest slot and corrects the running sum; any capacity change or reset clears the
 * ring.
 */
#include "FWTAverageValueCalculator.h"

#include <new>

namespace {
constexpr quint32 DefaultCapacity = 60;
const QString MaximumValueCountKey = QStringLiteral("maximumValueCount");
} // namespace

FWTAverageValueCalculator::FWTAverageValueCalculator(QObject* parent)
    : FWTAverageValueCalculator(DefaultCapacity, parent) {}

FWTAverageValueCalculator::FWTAverageValueCalculator(quint32 maximumValueCount, QObject* parent)
    : platform::Object(parent) {
    if (!initializeValueArrayOfSize(maximumValueCount)) {
        initializeValueArrayOfSize(DefaultCapacity);
    }
}

bool FWTAverageValueCalculator::initializeValueArrayOfSize(quint32 size) {
    if (size == 0) {
        return false;
    }
    // Built in a local vector so a failed allocation leaves the old values and capacity untouched.
    std::vector<float> values;
    try {
        values.assign(size, 0.0f);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_values = std::move(values);
    m_maximumValueCount = size;
    m_insertIndex = 0;
    m_valueCount = 0;
    m_valueSum = 0.0f;
    return true;
}

void FWTAverageValueCalculator::reset() { initializeValueArrayOfSize(m_maximumValueCount); }

void FWTAverageValueCalculator::addValue(float value) {
    if (m_valueCount == m_maximumValueCount) {
        // With capacity 3, after 1, 2, 3 the sum is 6 and the average 2. Adding 4 subtracts the 1
        // in slot 0, giving sum 9 and average 3, and the next insert goes to slot 1.
        m_valueSum -= m_values[m_insertIndex];
    }
    m_valueSum += value;
    m_values[m_insertIndex] = value;
    m_insertIndex = (m_insertIndex + 1) % m_maximumValueCount;
    if (m_valueCount < m_maximumValueCount) {
        ++m_valueCount;
    }
}

float FWTAverageValueCalculator::averageValue() const {
    return m_valueCount == 0 ? 0.0f : m_valueSum / float(m_valueCount);
}

float FWTAverageValueCalculator::averageValueByAddingValue(float value) {
    addValue(value);
    return averageValue();
}

void FWTAverageValueCalculator::setMaximumValueCount(quint32 count) {
    if (count == m_maximumValueCount || count == 0) {
        return;
    }
    // The change notices bracket the reset so observers see the new count.
    willChange(MaximumValueCountKey);
    initializeValueArrayOfSize(count);
    didChange(MaximumValueCountKey);
}
