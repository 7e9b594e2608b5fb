/*
 * Names the eight keys a tilt-shift preset carries: colour, sharpening, both focus vectors and the
 * blur distance.
 */
#include "FWTTiltShiftPreset.h"

QStringList FWTTiltShiftPreset::valueKeys() const {
    return {FWTTiltShiftSaturationKey, FWTTiltShiftBrightnessKey,  FWTTiltShiftContrastKey,
            FWTTiltShiftIntensityKey,  FWTTiltShiftRadiusKey,      FWTTiltShiftVectorOneKey,
            FWTTiltShiftVectorTwoKey,  FWTTiltShiftBlurDistanceKey};
}
