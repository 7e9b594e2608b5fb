/*
 * Loads named PNGs from the main bundle's Images resources once and answers later lookups from a
 * process-wide cache keyed by name.
 */
#include "DXNamedImage.h"

#include "Bundle.h"

#include <QHash>

namespace {

QHash<QString, QImage>& cache() {
    static QHash<QString, QImage> images;
    return images;
}

} // namespace

QImage DXNamedImage::imageNamed(const QString& name) {
    auto found = cache().constFind(name);
    if (found != cache().constEnd()) {
        return *found;
    }
    QImage image;
    const QString path =
        platform::Bundle::mainBundle()->pathForResource(name, QStringLiteral("png"), QStringLiteral("Images"));
    if (!path.isEmpty()) {
        image.load(path);
    }
    // Misses are cached as null images too, so a missing file is not searched for again until the
    // cache is cleared.
    cache().insert(name, image);
    return image;
}

void DXNamedImage::clearCacheForTesting() { cache().clear(); }
