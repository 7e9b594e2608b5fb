#pragma once

#include "ValueTransformer.h"

#include <QString>

// The onion-skin blend choice: a movie graphics mode as the index of its menu item and back.
// Modes: 37 add-max (item 2), 39 add-min (item 1), 260 straight-alpha blend (item 0) and 32
// blend (what any other item stands for). Nothing gives nothing.
class FWTGraphicsModeTransformer : public platform::ValueTransformer {
public:
    inline static const QString ClassName = QStringLiteral("FWTGraphicsModeTransformer");

    static constexpr int AddMaxMode = 37;
    static constexpr int AddMinMode = 39;
    static constexpr int StraightAlphaBlendMode = 260;
    static constexpr int BlendMode = 32;

    QVariant transformedValue(const QVariant& value) const override;
    bool allowsReverseTransformation() const override { return true; }
    QVariant reverseTransformedValue(const QVariant& value) const override;
};
