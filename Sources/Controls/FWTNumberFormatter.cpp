/*
 * Converts between text and numbers for number fields: stringForObjectValue prints a number
 * through its float value with five decimals, and getObjectValue checks the text with scanFloat
 * and then clamps it between whichever limits are set. Text that fails the pattern or overflows a
 * float yields m_minimum as it is, which is a null variant when no minimum is set.
 */
#include "FWTNumberFormatter.h"

#include "Object.h"

#include <QMetaType>
#include <QRegularExpression>

namespace {

// A decimal number as people type it, in the C locale: no hexadecimal, no infinities.
bool scanFloat(const QString& string, float* result) {
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)\\s*$"));
    const QRegularExpressionMatch match = pattern.match(string);
    if (!match.hasMatch()) {
        return false;
    }
    bool ok = false;
    const float value = match.captured(1).toFloat(&ok);
    if (!ok) {
        return false; // out of the float range
    }
    *result = value;
    return true;
}

} // namespace

QString FWTNumberFormatter::stringForObjectValue(const QVariant& value) const {
    if (!platform::isNumberValue(value)) {
        return {};
    }
    return QString::asprintf("%.5f", double(value.toFloat()));
}

bool FWTNumberFormatter::getObjectValue(QVariant* object, const QString& string, QString* /*errorDescription*/) const {
    float number = 0.0f;
    QVariant result;
    if (scanFloat(string, &number)) {
        // The maximum is tested first, so with crossed limits such as minimum 10 and maximum 5, an
        // entry of 7 gives 5.
        if (!platform::isNil(m_maximum) && number > m_maximum.toFloat()) {
            result = m_maximum.toFloat();
        } else if (!platform::isNil(m_minimum) && number < m_minimum.toFloat()) {
            result = m_minimum.toFloat();
        } else {
            result = number;
        }
    } else {
        result = m_minimum;
    }
    if (object) {
        *object = result;
    }
    return true;
}
