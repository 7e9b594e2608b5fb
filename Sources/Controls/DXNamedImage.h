#pragma once

#include <QImage>
#include <QString>

// Images the controls draw, looked up by name among the application's resources
// (Resources/Images/<name>.png). Each is read once; a missing image is a null image, which
// the controls treat as "draw nothing" or draw a plain stand-in. Main thread only.
namespace DXNamedImage {

QImage imageNamed(const QString& name);

// Test-only: forgets the images read so far.
void clearCacheForTesting();

} // namespace DXNamedImage
