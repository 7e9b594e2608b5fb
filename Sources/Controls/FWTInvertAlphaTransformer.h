#pragma once

#include "ValueTransformer.h"

#include <QString>

// Opacity in percent shown the other way round (a transparency slider): 100 - x, in single
// precision, and the same back. Nothing gives nothing.
class FWTInvertAlphaTransformer : public platform::ValueTransformer {
public:
    inline static const QString ClassName = QStringLiteral("FWTInvertAlphaTransformer");

    QVariant transformedValue(const QVariant& value) const override;
    bool allowsReverseTransformation() const override { return true; }
    QVariant reverseTransformedValue(const QVariant& value) const override { return transformedValue(value); }
};
