#pragma once

#include <QImage>
#include <QString>

// Writing a picture as a TIFF file.
namespace FileOutput {

// Draws the image into a new 8-bit RGBA picture of its size, filled with opaque black
// first, and writes that as TIFF (atomically: the old file stays until the new one is
// complete). False for an empty path or image, or when writing fails.
bool writeTIFFRepresentationToFile(const QImage& image, const QString& path, bool atomically);

} // namespace FileOutput
