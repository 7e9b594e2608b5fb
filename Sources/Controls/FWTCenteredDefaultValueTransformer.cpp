/*
 * Maps slider positions to model values along a parabola fixed by a minimum, a default at the
 * middle and a maximum. The reverse direction solves that parabola for the position. Values that
 * are neither numbers nor strings are logged and give an empty variant.
 */
#include "FWTCenteredDefaultValueTransformer.h"

#include "Object.h"

#include <QMetaType>
#include <QtDebug>

#include <algorithm>
#include <cmath>

namespace {

// Numbers, and text, which answers its float value too.
bool isNumber(const QVariant& value) {
    return platform::isNumberValue(value) || (!platform::isNil(value) && value.typeId() == QMetaType::QString);
}

} // namespace

FWTCenteredDefaultValueTransformer::FWTCenteredDefaultValueTransformer(const QVariant& minimum, const QVariant& maximum,
                                                                       const QVariant& defaultValue)
    : m_minimum(minimum), m_maximum(maximum), m_default(defaultValue) {}

QString FWTCenteredDefaultValueTransformer::refusalMessage(const QVariant& value) {
    if (isNumber(value)) {
        return {};
    }
    const char* typeName = platform::isNil(value) ? "nil" : value.typeName();
    return QStringLiteral("Value (%1) does not respond to -floatValue.").arg(QString::fromLatin1(typeName));
}

float FWTCenteredDefaultValueTransformer::equationFactorOne(Point pointOne, Point pointTwo, float minValue) {
    const float x1 = pointOne.x;
    const float y1 = pointOne.y;
    const float x2 = pointTwo.x;
    const float y2 = pointTwo.y;
    // Solves a x1^2 + b x1 + m = y1 and a x2^2 + b x2 + m = y2 for a; for contrast (0.1, default 1
    // at 0.5, 3 at 1) that gives a = -0.55 / -0.25 = 2.2.
    return (minValue * x1 / x2 + (y1 - minValue - y2 * x1 / x2)) / (x1 * x1 - x1 * x2);
}

float FWTCenteredDefaultValueTransformer::equationFactorTwo(float factorOne, Point pointOne, float minValue) {
    return (pointOne.y - minValue - pointOne.x * pointOne.x * factorOne) / pointOne.x;
}

QVariant FWTCenteredDefaultValueTransformer::transformedValue(const QVariant& value) const {
    const QString refusal = refusalMessage(value);
    if (!refusal.isNull()) {
        qWarning().noquote() << refusal;
        return {};
    }
    const float m = m_minimum.toFloat();
    const float maximum = m_maximum.toFloat();
    const float d = m_default.toFloat();
    // Clamped into the range first; because the maximum is applied first, a minimum above the
    // maximum wins.
    const float v = std::max(std::min(value.toFloat(), maximum), m);

    const float a = equationFactorOne({0.5f, d}, {1.0f, maximum}, m);
    const float b = equationFactorTwo(a, {1.0f, maximum}, m);

    float t = 0.0f;
    if (a == 0.0f) {
        // A flat line (minimum, default and maximum all equal) has no position to find.
        t = b != 0.0f ? (v - m) / b : 0.0f;
    } else {
        // Writes a t^2 + b t + (m - v) = 0 as t^2 + p t + q = 0. For contrast (a 2.2, b 0.7) and v
        // = 1 the roots are about -0.82 and 0.5, so t is 0.5.
        const float p = b / a;
        const float q = (m - v) / a;
        const float h = p / 2.0f;
        const float discriminant = h * h - q;
        // With no real root, or none in [0, 1], t stays 0.
        if (discriminant >= 0.0f) {
            const float r = std::sqrt(discriminant);
            const float first = -h - r;
            const float second = r - h;
            if (first >= 0.0f && first <= 1.0f) {
                t = first;
            } else if (second >= 0.0f && second <= 1.0f) {
                t = second;
            }
        }
    }
    return t;
}

QVariant FWTCenteredDefaultValueTransformer::reverseTransformedValue(const QVariant& value) const {
    const QString refusal = refusalMessage(value);
    if (!refusal.isNull()) {
        qWarning().noquote() << refusal;
        return {};
    }
    const float m = m_minimum.toFloat();
    const float maximum = m_maximum.toFloat();
    const float d = m_default.toFloat();
    const float t = value.toFloat();
    if (m <= d && d <= maximum && t >= 0.0f && t <= 1.0f) {
        const float a = equationFactorOne({0.5f, d}, {1.0f, maximum}, m);
        const float b = equationFactorTwo(a, {1.0f, maximum}, m);
        return a * t * t + b * t + m;
    }
    // A position outside [0, 1], or a default outside [minimum, maximum], gives back the default
    // itself.
    return m_default;
}
