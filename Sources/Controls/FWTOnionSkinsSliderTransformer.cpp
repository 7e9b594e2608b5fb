#include "FWTOnionSkinsSliderTransformer.h"

#include "Object.h"

#include <cmath>

QVariant FWTOnionSkinsSliderTransformer::transformedValue(const QVariant& value) const {
    if (platform::isNil(value)) {
        return {};
    }
    // The integer value of a number is its whole part, cut toward zero.
    return qlonglong(5) - qlonglong(std::trunc(value.toDouble()));
}
