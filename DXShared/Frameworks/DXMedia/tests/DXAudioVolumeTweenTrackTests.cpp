/*
 * Checks that adding a volume envelope to a sound track fails with the movie-toolbox Unimplemented
 * code and a non-empty description, that the movie still has exactly one track, and that a null
 * error pointer gives the same false result.
 */
#include "DXAudioVolumeTweenTrack.h"

#include "Movie.h"
#include "ResultCode.h"
#include "Track.h"

#include <gtest/gtest.h>

TEST(DXAudioVolumeTweenTrack, RefusesWithAnErrorAndLeavesTheMovieAsItWas) {
    std::unique_ptr<moviekit::Movie> movie = moviekit::Movie::newMovie();
    moviekit::Track* sound = movie->newTrack(QSizeF(), 1.0);
    sound->newMedia(moviekit::MediaType::Sound, 44100);
    // A two-point envelope: full volume at time 0, fading to silence at time 1.
    const QVariantList envelope{QVariantMap{{"time", 0.0}, {"volume", 1.0}},
                                QVariantMap{{"time", 1.0}, {"volume", 0.0}}};

    platform::Error error;
    EXPECT_FALSE(DXAudioVolumeTweenTrack::addTweenForAudioTrack(movie.get(), sound, envelope, &error));
    EXPECT_EQ(error.domain(), moviekit::MovieToolboxErrorDomain);
    EXPECT_EQ(error.code(), moviekit::Result::Unimplemented);
    EXPECT_FALSE(error.localizedDescription().isEmpty());
    EXPECT_EQ(movie->trackCount(), 1);
    // Callers that do not ask why get the same answer.
    EXPECT_FALSE(DXAudioVolumeTweenTrack::addTweenForAudioTrack(movie.get(), sound, envelope, nullptr));
}
