/*
 * Converts between gamma and slider position, and rejects invalid or non-positive input.
 */
#include "FWTGammaSliderTransformer.h"

#include <cmath>

QVariant FWTGammaSliderTransformer::transformedValue(const QVariant& value) const {
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!value.isValid() || value.isNull() || !ok || !std::isfinite(v) || v <= 0)
        return {};
    // For example, gamma 2 gives −1, and gamma 0.5 gives 1.
    return -std::log2(v);
}

QVariant FWTGammaSliderTransformer::reverseTransformedValue(const QVariant& value) const {
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!value.isValid() || value.isNull() || !ok || !std::isfinite(v))
        return {};
    const double gamma = std::exp2(-v);
    // Very large slider values underflow to 0, and very negative ones overflow to infinity; both
    // give nothing.
    return std::isfinite(gamma) && gamma > 0 ? QVariant(gamma) : QVariant();
}
