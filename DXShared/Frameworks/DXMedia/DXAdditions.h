#pragma once

// Helpers for whole movies of the movie toolbox.

#include "DXImage.h"
#include "Error.h"

#include <QSizeF>
#include <QString>

#include <memory>

namespace moviekit {
class Movie;
}

// Names of the aperture modes a movie can show its tracks in.
inline const QString DXMovieApertureModeClassic = QStringLiteral("classic");
inline const QString DXMovieApertureModeClean = QStringLiteral("clean");
inline const QString DXMovieApertureModeProduction = QStringLiteral("production");
inline const QString DXMovieApertureModeEncodedPixels = QStringLiteral("encodedPixels");

namespace DXAdditions {
// Whether the file's content type is a movie type.
bool isMovieFile(const QString& path);
// The movie of the file, opened read-only, with aperture dimensions generated for video
// tracks that have none and the named mode set (an unknown name keeps the classic mode).
std::unique_ptr<moviekit::Movie> movieWithFile(const QString& path, const QString& apertureMode,
                                               platform::Error* error);
// The aperture-mode code of a name; 0 for an unknown name.
uint32_t apertureModeCode(const QString& apertureMode);
} // namespace DXAdditions
