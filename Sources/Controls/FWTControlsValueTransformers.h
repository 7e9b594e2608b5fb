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
// The program registers them at start, before it installs its transformer table (which makes
// its instances from these classes); a test registers them after resetting the registry.
namespace FWTControlsValueTransformers {

// Registers the classes and the named instances; returns the names, in the order above.
QStringList registerTransformers();

} // namespace FWTControlsValueTransformers
