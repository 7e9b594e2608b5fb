#pragma once

#include <QStringList>

// The value transformers of the interface controls, under the names that window layouts
// bind through:
//   "FWTInvertAlphaTransformer", "FWTOnionSkinsSliderTransformer",
//   "FloatToIntByFloorTransformer", "FWTGraphicsModeTransformer",
//   "DXEnabledDisabledTextColorTransformer" (one instance of the class of that name each),
//   and the centred-default scales of the tilt-shift sliders:
//   "FWTTiltShiftSaturationValueTransformer" (0, 2, default 1),
//   "FWTTiltShiftBrightnessValueTransformer" (-1, 1, default 0),
//   "FWTTiltShiftContrastValueTransformer" (0.1, 3, default 1),
//   "FWTTiltShiftIntensityValueTransformer" (0, 1, default 0.5),
//   "FWTTiltShiftRadiusValueTransformer" (0, 60, default 30).
// Each class is also known by its class name, so look-ups by class name make instances.
//
// The library registers them itself when the program loads it; registerTransformers() does
// it again (after a test reset of the registry, for example).
namespace FWTControlsValueTransformers {

// Registers the classes and the named instances; returns the names, in the order above.
QStringList registerTransformers();

} // namespace FWTControlsValueTransformers
