#pragma once

#include "ValueTransformer.h"

// Path text -> its last path component ("/Users/a/b.app" -> "b.app"); a path of fewer than
// two components stays as it is ("b.app", "/"); nothing stays nothing. No reverse.
class DXLastComponentStringTransformer : public platform::ValueTransformer {
public:
    inline static const QString ClassName = QStringLiteral("DXLastComponentStringTransformer");
    QVariant transformedValue(const QVariant& value) const override;

    // The path's components as the platform counts them: a leading "/" is one, and so is a
    // trailing one ("a/b/" -> "a", "b", "/").
    static QStringList pathComponents(const QString& path);
    // The last component, trailing separators ignored ("a/b/" -> "b", "/" -> "/").
    static QString lastPathComponent(const QString& path);
};
