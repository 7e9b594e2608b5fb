#pragma once

#include <QString>
#include <QVariant>

// Text fields of number settings: shows a number with five decimals and reads any typed text
// back as a number inside the limits. Reading never fails: text that is not a number gives
// the minimum.
//
// A limit that is not set does not clamp on its side, so a field with only a minimum keeps
// every larger entry as typed.
class FWTNumberFormatter {
public:
    // The limits (numbers), unset by default.
    QVariant minimum() const { return m_minimum; }
    void setMinimum(const QVariant& minimum) { m_minimum = minimum; }
    QVariant maximum() const { return m_maximum; }
    void setMaximum(const QVariant& maximum) { m_maximum = maximum; }

    // A number as its single-precision value with five decimals ("3.14159"); anything else
    // gives a null string.
    QString stringForObjectValue(const QVariant& value) const;

    // Reads `string` into `object`: a number (optionally signed, with decimals and exponent,
    // blanks around it allowed) clamped to the limits, as a float; anything else the minimum.
    // Always true; `errorDescription` is never written.
    bool getObjectValue(QVariant* object, const QString& string, QString* errorDescription = nullptr) const;

private:
    QVariant m_minimum;
    QVariant m_maximum;
};
