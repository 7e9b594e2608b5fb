#pragma once

#include "ValueTransformer.h"

// Path text -> the desktop's icon of that file as a 16 x 16 pixmap; only absolute paths
// ("~" counts), nothing for relative paths, missing files or nothing. No reverse.
class DXStringPathToIconTransformer : public platform::ValueTransformer {
public:
    inline static const QString ClassName = QStringLiteral("DXStringPathToIconTransformer");
    static constexpr int IconSize = 16;
    QVariant transformedValue(const QVariant& value) const override;
};
