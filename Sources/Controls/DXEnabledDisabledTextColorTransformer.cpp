/*
 * Picks a label colour from a flag: black only for a non-nil value that reads as true, grey
 * otherwise.
 */
#include "DXEnabledDisabledTextColorTransformer.h"

#include "Object.h"

QVariant DXEnabledDisabledTextColorTransformer::transformedValue(const QVariant& value) const {
    const bool enabled = !platform::isNil(value) && value.toBool();
    return enabled ? enabledColor() : disabledColor();
}
