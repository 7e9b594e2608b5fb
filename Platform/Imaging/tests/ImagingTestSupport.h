#pragma once

#include "Bitmap.h"
#include "CpuEvaluator.h"
#include "Image.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace imaging::testing {

// A bitmap whose pixel (x, y) (row 0 at the top) is f(x, y), stored as given.
Bitmap makeBitmap(int width, int height, PixelLayout layout, const std::function<Rgba8(int, int)>& f);
// Reproducible noise; opaque when asked, else alphas over the whole range.
Bitmap noiseBitmap(int width, int height, PixelLayout layout, std::uint32_t seed, bool opaque);

// Largest difference of any channel between two bitmaps of the same size (layouts may differ:
// both are compared as straight RGBA, and the colour of pixels transparent in both, which
// carries no picture, does not count). −1 when sizes differ.
int maxDifference(const Bitmap& a, const Bitmap& b);

// The recipe over its whole (finite) extent as straight RGBA.
Bitmap renderRgba(const Image& image);

// Writes inputs as raw RGBA and runs `ffmpeg -filter_complex graph` on them ([0:v], [1:v] ...),
// reading one w×h RGBA frame back. Empty when ffmpeg is missing or fails (details in *log).
std::optional<Bitmap> runFfmpeg(const std::vector<const Bitmap*>& inputs, const QString& graph, int width, int height,
                                QString* log = nullptr);
bool hasFfmpeg();

// Writes a bitmap as PNG into the area's artifacts folder (for a look after a run).
void saveArtifact(const Bitmap& bitmap, const QString& name);

} // namespace imaging::testing
