#pragma once
// The tint and saturation sliders spread the values near 1 (neutral) over more of their
// travel: with b = v − 1, forward sign(b)·|b|^(1/2.2) + 1, reverse sign(b)·|b|^2.2 + 1.
// Nothing (or a value that is not a number) gives nothing.
#include "ValueTransformer.h"

#include <QString>

class FWTColorSliderTransformer : public platform::ValueTransformer {
public:
    inline static const QString ClassName = QStringLiteral("ColorSliderTransformer");

    QVariant transformedValue(const QVariant& value) const override;
    bool allowsReverseTransformation() const override { return true; }
    QVariant reverseTransformedValue(const QVariant& value) const override;
};
