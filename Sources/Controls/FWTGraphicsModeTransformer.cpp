/*
 * Converts between movie graphics-mode numbers and onion-skin menu item indices; unknown modes map
 * to item 0, unknown items to the blend mode 32.
 */
#include "FWTGraphicsModeTransformer.h"

#include "Object.h"

QVariant FWTGraphicsModeTransformer::transformedValue(const QVariant& value) const {
    if (platform::isNil(value)) {
        return {};
    }
    // Any mode other than 37 or 39, 260 included, selects item 0.
    switch (value.toInt()) {
    case AddMaxMode:
        return qlonglong(2);
    case AddMinMode:
        return qlonglong(1);
    default:
        return qlonglong(0);
    }
}

QVariant FWTGraphicsModeTransformer::reverseTransformedValue(const QVariant& value) const {
    if (platform::isNil(value)) {
        return {};
    }
    switch (value.toInt()) {
    case 2:
        return qlonglong(AddMaxMode);
    case 1:
        return qlonglong(AddMinMode);
    case 0:
        return qlonglong(StraightAlphaBlendMode);
    default:
        return qlonglong(BlendMode);
    }
}
