/*
 * Maps x to 100 - x; applying it twice gives x back.
 */
#include "FWTInvertAlphaTransformer.h"

#include "Object.h"

QVariant FWTInvertAlphaTransformer::transformedValue(const QVariant& value) const {
    if (platform::isNil(value)) {
        return {};
    }
    return 100.0f - value.toFloat();
}
