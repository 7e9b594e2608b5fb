#pragma once

#include "ValueTransformer.h"

#include <QColor>
#include <QString>

// Text colour of a label that follows an enabled flag: black for a true (non-zero) value,
// grey for a false one and for nothing. One way only.
class DXEnabledDisabledTextColorTransformer : public platform::ValueTransformer {
public:
    inline static const QString ClassName = QStringLiteral("DXEnabledDisabledTextColorTransformer");

    static QColor enabledColor() { return QColor(Qt::black); }
    // The platform's grey: white 0.5.
    static QColor disabledColor() { return QColor::fromRgbF(0.5f, 0.5f, 0.5f); }

    QVariant transformedValue(const QVariant& value) const override;
};
