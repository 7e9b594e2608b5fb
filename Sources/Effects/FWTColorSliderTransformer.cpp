/*
 * Converts between slider positions and colour factors by raising the distance from 1 to a power
 * while keeping its sign. The value 1.0 maps to itself, and input that is not a number gives an
 * empty QVariant.
 */
#include "FWTColorSliderTransformer.h"

#include <cmath>
#include <optional>

namespace {

std::optional<double> number(const QVariant& value) {
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!value.isValid() || value.isNull() || !ok)
        return std::nullopt;
    return v;
}

QVariant spread(const QVariant& value, double exponent) {
    const std::optional<double> v = number(value);
    if (!v)
        return {};
    const double b = *v - 1.0;
    const double sign = b < 0 ? -1.0 : (b > 0 ? 1.0 : 0.0);
    return sign * std::pow(std::abs(b), exponent) + 1.0;
}

} // namespace

QVariant FWTColorSliderTransformer::transformedValue(const QVariant& value) const {
    // The exponent is 1/2.2, the reciprocal of the reverse transform's exponent, so the two undo
    // each other. For example, 0.5 becomes 1 - 0.5^0.4545 ≈ 0.27, and the reverse transform gives
    // 1 - 0.73^2.2 ≈ 0.5.
    return spread(value, 0.45454545454545453);
}

QVariant FWTColorSliderTransformer::reverseTransformedValue(const QVariant& value) const { return spread(value, 2.2); }
