#pragma once

#include "ValueTransformer.h"

#include <QString>

// A number as its integer value: the whole part, cut toward zero (so -2.7 gives -2, not -3),
// both ways. Nothing gives nothing.
class FloatToIntByFloorTransformer : public platform::ValueTransformer {
public:
    inline static const QString ClassName = QStringLiteral("FloatToIntByFloorTransformer");

    QVariant transformedValue(const QVariant& value) const override;
    bool allowsReverseTransformation() const override { return true; }
    QVariant reverseTransformedValue(const QVariant& value) const override { return transformedValue(value); }
};
