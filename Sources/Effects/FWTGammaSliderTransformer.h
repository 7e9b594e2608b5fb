#pragma once
// The gamma slider is logarithmic: forward −log₂ v, reverse 2^(−v), so 0 on the slider is
// gamma 1 and equal steps brighten and darken alike. A gamma of 0 or less (or not a finite
// number) has no slider position and gives nothing rather than an infinite one.
#include "ValueTransformer.h"

#include <QString>

class FWTGammaSliderTransformer : public platform::ValueTransformer {
public:
    inline static const QString ClassName = QStringLiteral("GammaSliderTransformer");

    QVariant transformedValue(const QVariant& value) const override;
    bool allowsReverseTransformation() const override { return true; }
    QVariant reverseTransformedValue(const QVariant& value) const override;
};
