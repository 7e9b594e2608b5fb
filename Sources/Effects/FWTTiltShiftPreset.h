/*
 * Names the dictionary keys and identifiers a tilt-shift preset uses, and defines a preset type
 * that fills itself from a dictionary when it is built.
 */
#pragma once
// A tilt-shift preset: colour controls, sharpening, the two focus points (as vector strings,
// "[x y]" in normalised picture coordinates) and the blur distance.
#include "FWTPreset.h"

inline const QString FWTTiltShiftSaturationKey = QStringLiteral("SaturationValue");
inline const QString FWTTiltShiftBrightnessKey = QStringLiteral("BrightnessValue");
inline const QString FWTTiltShiftContrastKey = QStringLiteral("ContrastValue");
inline const QString FWTTiltShiftIntensityKey = QStringLiteral("IntensityValue");
inline const QString FWTTiltShiftRadiusKey = QStringLiteral("RadiusValue");
// The two vector keys hold "[x y]" strings rather than numbers, the form parseVectorString reads.
inline const QString FWTTiltShiftVectorOneKey = QStringLiteral("VectorOneStringValue");
inline const QString FWTTiltShiftVectorTwoKey = QStringLiteral("VectorTwoStringValue");
inline const QString FWTTiltShiftBlurDistanceKey = QStringLiteral("VectorBlurDistanceValue");
// defaultIdentifier returns this ID for every tilt-shift preset.
inline const QString FWTTiltShiftDefaultPresetID = QStringLiteral("com.draxo.framewright.preset.tiltshift.default");
inline const QString FWTTiltShiftCustomPresetID = QStringLiteral("com.draxo.framewright.preset.tiltshift.custom");

class FWTTiltShiftPreset : public FWTPreset {
public:
    explicit FWTTiltShiftPreset(const QVariantMap& dictionary = {}) { updatePropertiesWithDictionary(dictionary); }
    QStringList valueKeys() const override;
    QString defaultIdentifier() const override { return FWTTiltShiftDefaultPresetID; }
    // Builds a new FWTTiltShiftPreset from the dictionary, so presets made through a base pointer
    // keep this type.
    std::shared_ptr<FWTPreset> makePreset(const QVariantMap& dictionary) const override {
        return std::make_shared<FWTTiltShiftPreset>(dictionary);
    }
};
