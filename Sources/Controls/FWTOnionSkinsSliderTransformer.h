#pragma once

#include "ValueTransformer.h"

#include <QString>

// The onion-skin count slider runs from many skins on the left to few on the right: 5 - n,
// and the same back. Nothing gives nothing.
class FWTOnionSkinsSliderTransformer : public platform::ValueTransformer {
public:
    inline static const QString ClassName = QStringLiteral("FWTOnionSkinsSliderTransformer");

    QVariant transformedValue(const QVariant& value) const override;
    bool allowsReverseTransformation() const override { return true; }
    QVariant reverseTransformedValue(const QVariant& value) const override { return transformedValue(value); }
};
