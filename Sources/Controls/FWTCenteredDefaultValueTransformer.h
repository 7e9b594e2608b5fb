#pragma once

#include "ValueTransformer.h"

#include <QString>
#include <QVariant>

// Gives a slider a non-linear scale whose middle is the default value: the model value is
// f(t) = a t^2 + b t + minimum for slider positions t in [0, 1], the parabola through
// (0, minimum), (0.5, default) and (1, maximum). Forward maps a model value to a position,
// reverse a position back. All arithmetic is single precision, as the sliders hold floats.
//
// A value that is not a number is refused with the message
// "Value (<type>) does not respond to -floatValue." in the log and gives nothing: bindings
// call transformers from signal handlers, where an exception would end the program.
class FWTCenteredDefaultValueTransformer : public platform::ValueTransformer {
public:
    inline static const QString ClassName = QStringLiteral("FWTCenteredDefaultValueTransformer");

    struct Point {
        float x = 0;
        float y = 0;
    };

    FWTCenteredDefaultValueTransformer() = default;
    FWTCenteredDefaultValueTransformer(const QVariant& minimum, const QVariant& maximum, const QVariant& defaultValue);

    // Numbers; a new transformer has 0, 1 and 0.5.
    QVariant minimumValue() const { return m_minimum; }
    void setMinimumValue(const QVariant& value) { m_minimum = value; }
    QVariant maximumValue() const { return m_maximum; }
    void setMaximumValue(const QVariant& value) { m_maximum = value; }
    QVariant defaultValue() const { return m_default; }
    void setDefaultValue(const QVariant& value) { m_default = value; }

    QVariant transformedValue(const QVariant& value) const override;
    bool allowsReverseTransformation() const override { return true; }
    QVariant reverseTransformedValue(const QVariant& value) const override;

    // The quadratic coefficient of the parabola through (0, minValue), pointOne and pointTwo.
    static float equationFactorOne(Point pointOne, Point pointTwo, float minValue);
    // The linear coefficient, from the quadratic one and a point the parabola passes through.
    static float equationFactorTwo(float factorOne, Point pointOne, float minValue);

    // Null when `value` can be read as a number, else the message it is refused with.
    static QString refusalMessage(const QVariant& value);

private:
    QVariant m_minimum = 0.0f;
    QVariant m_maximum = 1.0f;
    QVariant m_default = 0.5f;
};
