#pragma once
// Media tracks for the composite-movie and display tests: pictures of solid colours that
// change every project frame, so that a pixel tells which track and which moment it shows.
#include "FWTMovieTestSupport.h"

#include "FWTMovieTrack.h"

#include "ImageDescription.h"
#include "Media.h"

#include <array>
#include <vector>

namespace fwtest {

using Colour = std::array<uint8_t, 3>;

// A movie in memory with one raw 4 × 4 video track showing the colours in turn, each for one
// frame at `frameRate` (100 units at the time scale frameRate × 100).
inline std::unique_ptr<moviekit::Movie> colourMovie(const std::vector<Colour>& colours, unsigned frameRate) {
    const auto scale = moviekit::TimeScale(frameRate * 100);
    auto movie = moviekit::Movie::newMovie(scale);
    moviekit::Track* track = movie->newTrack(QSizeF(4, 4), 0);
    moviekit::Media* media = track->newMedia(moviekit::MediaType::Video, scale);
    const auto description = moviekit::ImageDescription::rawARGB(4, 4).toSampleDescription();
    moviekit::TimeValue first = -1;
    for (const Colour& c : colours) {
        moviekit::TimeValue at = 0;
        EXPECT_EQ(media->addSample(solidFrameBytes(4, 4, c[0], c[1], c[2]), 100, description, 0, &at), 0);
        if (first < 0)
            first = at;
    }
    EXPECT_EQ(track->insertMedia(0, first, moviekit::TimeValue(colours.size()) * 100), 0);
    return movie;
}

// A role-2 media picture track of the movie, imported from colourMovie(), then put at `layer`
// with playback on or off. It posts no notifications: the test says when the movie looks.
inline FWTMovieTrack* mediaTrack(FWTMovie& movie, const std::vector<Colour>& colours, int layer, bool playbackEnabled,
                                 uint32_t role = FWTMovieTrack::CueVideoRole) {
    FWTMovieTrack* track = movie.createTrackForRole(role, moviekit::MediaType::Video, true);
    EXPECT_NE(track, nullptr);
    if (!track)
        return nullptr;
    track->setTrackLayerType(layer > 22 ? FWTMovieTrack::BackgroundLayer : FWTMovieTrack::ForegroundLayer);
    track->setSendingNotificationAndUpdateShadowTracksEnabeld(false);
    auto source = colourMovie(colours, movie.movieFrameRate());
    EXPECT_EQ(track->importFromMovie(source.get(), false), 0);
    track->setLayer(layer);
    track->setPlaybackEnabled(playbackEnabled);
    return track;
}

// The colour of the first sample each track of a movie plays, in track order.
inline std::vector<Colour> trackColours(const moviekit::Movie& movie) {
    std::vector<Colour> colours;
    for (int i = 1; i <= movie.trackCount(); ++i) {
        moviekit::Track* track = movie.track(i);
        QByteArray bytes;
        if (!track->media() || track->media()->readSample(0, &bytes) != 0 || bytes.size() < 4)
            continue;
        colours.push_back({uint8_t(bytes[1]), uint8_t(bytes[2]), uint8_t(bytes[3])});
    }
    return colours;
}

} // namespace fwtest
