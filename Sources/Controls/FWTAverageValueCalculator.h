#pragma once

#include "Object.h"

#include <QtGlobal>

#include <vector>

// The average of the last n values added (n = the maximum value count, 60 by default), kept
// with a ring buffer and a running single-precision sum, so adding a value costs the same
// however many there are. Observers see "maximumValueCount" change.
class FWTAverageValueCalculator : public platform::Object {
    Q_OBJECT
    Q_PROPERTY(quint32 maximumValueCount READ maximumValueCount WRITE setMaximumValueCount)
public:
    explicit FWTAverageValueCalculator(QObject* parent = nullptr);
    // A capacity of 0 is refused: the calculator then keeps the default capacity of 60.
    explicit FWTAverageValueCalculator(quint32 maximumValueCount, QObject* parent = nullptr);

    // Drops every value and makes room for `size`; false (nothing changed) for a size of 0 or
    // one that cannot be allocated.
    bool initializeValueArrayOfSize(quint32 size);
    // Drops every value, keeping the capacity.
    void reset();

    void addValue(float value);
    // The average of the values held; 0 while none is.
    float averageValue() const;
    float averageValueByAddingValue(float value);

    quint32 maximumValueCount() const { return m_maximumValueCount; }
    // A new capacity drops every value; the same capacity and 0 change nothing.
    void setMaximumValueCount(quint32 count);

    quint32 valueCount() const { return m_valueCount; }

private:
    std::vector<float> m_values;
    quint32 m_insertIndex = 0;
    quint32 m_maximumValueCount = 0;
    quint32 m_valueCount = 0;
    float m_valueSum = 0.0f;
};
