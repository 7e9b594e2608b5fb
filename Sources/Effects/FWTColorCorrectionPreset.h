#pragma once
// A colour-correction preset: the three tint factors, saturation and gamma.
#include "FWTPreset.h"

// These are the dictionary keys under which a preset keeps its values; valueKeys returns all five.
inline const QString FWTColorCorrectionRedKey = QStringLiteral("RedFactor");
inline const QString FWTColorCorrectionGreenKey = QStringLiteral("GreenFactor");
inline const QString FWTColorCorrectionBlueKey = QStringLiteral("BlueFactor");
inline const QString FWTColorCorrectionSaturationKey = QStringLiteral("SaturationFactor");
inline const QString FWTColorCorrectionGammaKey = QStringLiteral("GammaFactor");
// These identify the default colour-correction preset and the custom one.
inline const QString FWTColorCorrectionDefaultPresetID =
    QStringLiteral("com.draxo.framewright.preset.colorcorrection.default");
inline const QString FWTColorCorrectionCustomPresetID =
    QStringLiteral("com.draxo.framewright.preset.colorcorrection.custom");

class FWTColorCorrectionPreset : public FWTPreset {
public:
    // The preset's properties are filled from the dictionary. An empty map is the default
    // argument.
    explicit FWTColorCorrectionPreset(const QVariantMap& dictionary = {}) {
        updatePropertiesWithDictionary(dictionary);
    }
    QStringList valueKeys() const override;
    QString defaultIdentifier() const override { return FWTColorCorrectionDefaultPresetID; }
    // This lets code holding the base type make a new preset of this subclass from a dictionary.
    std::shared_ptr<FWTPreset> makePreset(const QVariantMap& dictionary) const override {
        return std::make_shared<FWTColorCorrectionPreset>(dictionary);
    }
};
