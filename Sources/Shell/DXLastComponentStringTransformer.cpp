/*
 * Returns the last component of a path string, counting components the way the header describes.
 * pathComponents splits the string on "/" and adds a "/" entry for a leading separator and another
 * for a trailing one. transformedValue uses that count to decide whether the path comes back
 * unchanged or goes through lastPathComponent.
 */
#include "DXLastComponentStringTransformer.h"

#include "Object.h"

QStringList DXLastComponentStringTransformer::pathComponents(const QString& path) {
    QStringList components;
    if (path.isEmpty()) {
        return components;
    }
    if (path.startsWith(QLatin1Char('/'))) {
        components << QStringLiteral("/");
    }
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        components << part;
    }
    // The size guard keeps "/" at one component: without it the single slash would count as both
    // leading and trailing.
    if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
        components << QStringLiteral("/");
    }
    return components;
}

QString DXLastComponentStringTransformer::lastPathComponent(const QString& path) {
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        return path.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : path;
    }
    return parts.constLast();
}

QVariant DXLastComponentStringTransformer::transformedValue(const QVariant& value) const {
    if (platform::isNil(value)) {
        return {};
    }
    const QString path = value.toString();
    // Worked cases: "/a" gives "/", "a" (two components) and yields "a". "b.app" gives one
    // component and comes back as it is. "a/" gives "a", "/" and yields "a".
    if (pathComponents(path).size() < 2) {
        return path;
    }
    return lastPathComponent(path);
}
