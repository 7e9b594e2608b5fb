/*
 * Truncates a number toward zero into a qlonglong; a nil value gives an empty QVariant.
 */
#include "FloatToIntByFloorTransformer.h"

#include "Object.h"

#include <cmath>

QVariant FloatToIntByFloorTransformer::transformedValue(const QVariant& value) const {
    if (platform::isNil(value)) {
        return {};
    }
    return qlonglong(std::trunc(value.toDouble()));
}
