/*
 * Lists the keys a colour-correction preset stores: the three tints, saturation and gamma.
 */
#include "FWTColorCorrectionPreset.h"

QStringList FWTColorCorrectionPreset::valueKeys() const {
    return {FWTColorCorrectionRedKey, FWTColorCorrectionGreenKey, FWTColorCorrectionBlueKey,
            FWTColorCorrectionSaturationKey, FWTColorCorrectionGammaKey};
}
