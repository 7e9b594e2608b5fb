/*
 * Fills the value-transformer registry. Each fixed transformer class is registered with a factory
 * under its class name and also gets one named instance. The centred-default class gets a factory
 * plus five named instances carrying the tilt-shift slider ranges.
 */
#include "FWTControlsValueTransformers.h"

#include "DXEnabledDisabledTextColorTransformer.h"
#include "FWTCenteredDefaultValueTransformer.h"
#include "FWTGraphicsModeTransformer.h"
#include "FWTInvertAlphaTransformer.h"
#include "FWTOnionSkinsSliderTransformer.h"
#include "FloatToIntByFloorTransformer.h"

#include <QtGlobal>

#include <memory>

using platform::ValueTransformer;

namespace {

template <typename T>
void registerFixed(QStringList& names) {
    // Two registrations: a factory under the class name, then one ready instance under the same
    // name.
    ValueTransformer::registerTransformerClass(T::ClassName, [] { return std::make_shared<T>(); });
    ValueTransformer::setValueTransformer(std::make_shared<T>(), T::ClassName);
    names << T::ClassName;
}

void registerCentred(QStringList& names, const QString& name, float minimum, float maximum, float defaultValue) {
    ValueTransformer::setValueTransformer(
        std::make_shared<FWTCenteredDefaultValueTransformer>(minimum, maximum, defaultValue), name);
    names << name;
}

} // namespace

QStringList FWTControlsValueTransformers::registerTransformers() {
    QStringList names;
    registerFixed<FWTInvertAlphaTransformer>(names);
    registerFixed<FWTOnionSkinsSliderTransformer>(names);
    registerFixed<FloatToIntByFloorTransformer>(names);
    registerFixed<FWTGraphicsModeTransformer>(names);
    registerFixed<DXEnabledDisabledTextColorTransformer>(names);
    // Only a factory here: instances made from it have the defaults 0, 1 and 0.5, while the named
    // scales below carry their own ranges.
    ValueTransformer::registerTransformerClass(FWTCenteredDefaultValueTransformer::ClassName,
                                               [] { return std::make_shared<FWTCenteredDefaultValueTransformer>(); });
    registerCentred(names, QStringLiteral("FWTTiltShiftSaturationValueTransformer"), 0.0f, 2.0f, 1.0f);
    registerCentred(names, QStringLiteral("FWTTiltShiftBrightnessValueTransformer"), -1.0f, 1.0f, 0.0f);
    registerCentred(names, QStringLiteral("FWTTiltShiftContrastValueTransformer"), 0.1f, 3.0f, 1.0f);
    registerCentred(names, QStringLiteral("FWTTiltShiftIntensityValueTransformer"), 0.0f, 1.0f, 0.5f);
    registerCentred(names, QStringLiteral("FWTTiltShiftRadiusValueTransformer"), 0.0f, 60.0f, 30.0f);
    return names;
}
