/*
 * Helpers for opening movie files. isMovieFile decides by MIME type. movieWithFile opens a movie
 * read-only and gives each video track that lacks aperture data dimensions from its first sample
 * description. It then applies the aperture mode that apertureModeCode derives from the given
 * name.
 */
#include "DXAdditions.h"

#include "ImageDescription.h"
#include "Movie.h"

#include <QMimeDatabase>

namespace DXAdditions {

bool isMovieFile(const QString& path) {
    if (path.isEmpty())
        return false;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    if (!type.isValid())
        return false;
    if (type.name().startsWith(QLatin1String("video/")))
        return true;
    // Subtypes count too: a type with a video type among its ancestors is a movie.
    for (const QString& parent : type.allAncestors()) {
        if (parent.startsWith(QLatin1String("video/")))
            return true;
    }
    return false;
}

// Names are matched exactly, so a different case or spelling gives 0.
uint32_t apertureModeCode(const QString& apertureMode) {
    if (apertureMode == DXMovieApertureModeClassic)
        return moviekit::ApertureMode::Classic;
    if (apertureMode == DXMovieApertureModeClean)
        return moviekit::ApertureMode::CleanAperture;
    if (apertureMode == DXMovieApertureModeProduction)
        return moviekit::ApertureMode::ProductionAperture;
    if (apertureMode == DXMovieApertureModeEncodedPixels)
        return moviekit::ApertureMode::EncodedPixels;
    return 0;
}

std::unique_ptr<moviekit::Movie> movieWithFile(const QString& path, const QString& apertureMode,
                                               platform::Error* error) {
    moviekit::ResultCode code = moviekit::Result::NoError;
    auto movie = moviekit::Movie::openFile(path, moviekit::Movie::Permission::ReadOnly, &code);
    // The error is written even on success, then holding NoError.
    if (error)
        *error = moviekit::errorForResult(movie ? moviekit::Result::NoError : code);
    if (!movie)
        return nullptr;
    // Tracks are numbered from 1 to trackCount.
    for (int i = 1; i <= movie->trackCount(); ++i) {
        moviekit::Track* track = movie->track(i);
        if (track->mediaType() != moviekit::MediaType::Video || track->aperture() || !track->media())
            continue;
        moviekit::SampleDescription sd;
        // Description index 1 is the media's first sample description; tracks whose description
        // cannot be read are left as they are.
        if (track->media()->description(1, &sd) != moviekit::Result::NoError)
            continue;
        if (const auto description = moviekit::ImageDescription::fromSampleDescription(sd))
            track->setApertureUsingSampleDescription(*description);
    }
    // A zero code leaves the movie's current aperture mode.
    if (const uint32_t mode = apertureModeCode(apertureMode))
        movie->setApertureMode(mode);
    return movie;
}

} // namespace DXAdditions
