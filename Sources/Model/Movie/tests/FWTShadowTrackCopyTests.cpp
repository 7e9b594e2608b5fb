// Copies of a track into a movie: where the copy starts, how often it repeats, where it is cut.
#include "FWTMovieTestSupport.h"

#include "FWTMovieTexture.h"
#include "FWTMovieTrack.h"

#include "ImageDescription.h"
#include "Media.h"

using namespace fwtest;
using moviekit::TimeValue;

namespace {

constexpr moviekit::FourCC Video = moviekit::MediaType::Video;

// A project at 6 frames per second (time scale 600) with 12 frames: 1200 units, 2 s.
class ShadowCopy : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(doc.movie.createQTMovieWithSettings(preset(32, 24, 6), artifacts() + "/s.mov", false), 0);
        for (int i = 0; i < 12; ++i)
            ASSERT_EQ(doc.capture(i), 0);
        ASSERT_EQ(doc.movie.theMovie()->timeScale(), 600);
    }

    // A background video track whose media plays `seconds`, one 1/600 s sample per unit of
    // media time so that media times are easy to read back.
    FWTMovieTrack* backgroundTrack(double seconds, int layerType = FWTMovieTrack::BackgroundLayer) {
        // Builds the source in a movie of its own with one sample lasting the whole track, so a
        // 3.0 s track is a single sample of 1800 units and any media time read back is a position
        // inside that one sample.
        auto source = moviekit::Movie::newMovie(600);
        moviekit::Track* track = source->newTrack(QSizeF(4, 4), 0);
        moviekit::Media* media = track->newMedia(Video, 600);
        TimeValue t = 0;
        media->addSample(solidFrameBytes(4, 4, 1, 2, 3), TimeValue(seconds * 600),
                         moviekit::ImageDescription::rawARGB(4, 4).toSampleDescription(), 0, &t);
        track->insertMedia(0, t, TimeValue(seconds * 600));
        FWTMovieTrack* background = doc.movie.createTrackForRole(2, Video, true);
        background->setTrackLayerType(layerType);
        // Called before the import, so the switch is already off while the media arrives; the
        // cases below then make their copies only through explicit addShadowTrackToMovie calls.
        background->setSendingNotificationAndUpdateShadowTracksEnabeld(false);
        EXPECT_EQ(background->importFromMovie(source.get(), false), 0);
        return background;
    }

    Document doc;
};

// The copy's segments as (start, length, where in the source's one sample it starts), with -1
// for empty segments. The copy has sample entries of its own, so its media times are not the
// source's; the position inside the sample is what must match.
std::vector<std::array<TimeValue, 3>> segments(const moviekit::Track& track) {
    std::vector<std::array<TimeValue, 3>> result;
    TimeValue at = 0;
    for (const moviekit::Edit& edit : track.edits()) {
        // Stays -1 for an empty edit, and also when no sample info is found at the edit's media
        // time.
        TimeValue into = -1;
        moviekit::SampleInfo info;
        if (!edit.isEmpty() && track.media()->sampleInfo(track.media()->sampleIndexAtTime(edit.mediaTime), &info))
            into = edit.mediaTime - info.mediaTime;
        result.push_back({at, edit.duration, into});
        at += edit.duration;
    }
    return result;
}

} // namespace

TEST_F(ShadowCopy, OffsetsLoopsAndCropping) {
    using Segments = std::vector<std::array<TimeValue, 3>>;
    struct Case {
        const char* what;
        double seconds;
        double offset;
        bool loops;
        bool crop;
        bool addOffset;
        Segments expected;
    };
    // Worked numbers at 600 units a second against a 1200-unit project. An offset of 0.25 s leaves
    // 150 empty units. A looping 0.5 s track (300 units) then repeats at 150, 450 and 750, and its
    // last repetition at 1050 is cut to 150 so it ends at 1200. Cropping a 3.0 s track at that
    // offset cuts it to 1050. An offset of 3.0 s (1800 units) starts past 1200, so the copy exists
    // but has no edits.
    const Case cases[] = {
        {"a negative offset starts the copy inside the media, at time 0",
         3.0,
         -1.5,
         false,
         false,
         true,
         {{0, 900, 900}}},
        {"without the offset the whole track goes to time 0", 3.0, -1.5, false, false, false, {{0, 1800, 0}}},
        {"a positive offset leaves an empty start", 0.5, 0.25, false, false, true, {{0, 150, -1}, {150, 300, 0}}},
        {"cropping cuts at the last frame", 3.0, 0.25, false, true, true, {{0, 150, -1}, {150, 1050, 0}}},
        {"a looping track repeats and its last repetition is cut at the frames' end",
         0.5,
         0.25,
         true,
         true,
         true,
         {{0, 150, -1}, {150, 300, 0}, {450, 300, 0}, {750, 300, 0}, {1050, 150, 0}}},
        {"a track that does not loop simply ends", 0.5, 0.25, false, true, true, {{0, 150, -1}, {150, 300, 0}}},
        {"a looping track that already passes the end plays once", 3.0, 0.0, true, true, true, {{0, 1200, 0}}},
        {"nothing to copy past the frames' end", 0.5, 3.0, true, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FWTMovieTrack* track = backgroundTrack(c.seconds);
        track->setOffset(c.offset);
        track->setTrackLoops(c.loops);
        // Cropping and the offset come from the case, and layer 7 is checked below; the other two
        // flags stay fixed across all cases.
        moviekit::Track* copy = track->addShadowTrackToMovie(doc.movie.theMovie(), c.crop, false, 7, true, c.addOffset);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(segments(*copy), c.expected);
        EXPECT_EQ(copy->layer(), 7);
        EXPECT_EQ(copy->media()->graphicsMode(), moviekit::GraphicsMode::DitherCopy)
            << "background pictures keep the plain copy mode";
        // A shadow refers to the bytes it shows: every sample entry points at the original.
        moviekit::SampleInfo original;
        // Sample 0 is the source's only sample, so every entry of the copy must carry its byte
        // offset.
        ASSERT_TRUE(track->theTrack()->media()->sampleInfo(0, &original));
        for (int64_t i = 0; i < copy->media()->sampleCount(); ++i) {
            moviekit::SampleInfo info;
            ASSERT_TRUE(copy->media()->sampleInfo(i, &info));
            EXPECT_EQ(info.offset, original.offset) << i;
        }
        // Both the copy and the track are disposed at the end of each case, so every case starts
        // from the same set of project tracks.
        doc.movie.theMovie()->disposeTrack(copy);
        doc.movie.disposeTrack(track);
    }
}

TEST_F(ShadowCopy, IntoAMovieOfAnotherTimeScale) {
    FWTMovieTrack* track = backgroundTrack(0.5, FWTMovieTrack::ForegroundLayer);
    // A foreground track copied into the project gets straight-alpha blending and an op colour
    // whose red is 0xffff.
    moviekit::Track* inProject = track->addShadowTrackToMovie(doc.movie.theMovie(), true, false, 1, true, true);
    ASSERT_NE(inProject, nullptr);
    EXPECT_EQ(inProject->media()->graphicsMode(), moviekit::GraphicsMode::StraightAlpha)
        << "foreground pictures blend by their alpha";
    EXPECT_EQ(inProject->media()->opColor().red, 0xffff);

    track->setOffset(0.25);
    // A destination time scale of 1000 shows that times are rescaled from the source's 600. The
    // 0.25 s offset becomes 250 empty units and the 0.5 s media becomes 500.
    auto destination = moviekit::Movie::newMovie(1000);
    // Cropping is off here, so nothing is cut against the project's length. The copy still takes
    // the project movie's 32×24 size and has zero volume.
    moviekit::Track* copy = track->addShadowTrackToMovie(destination.get(), false, true, 0, false, true);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(segments(*copy), (std::vector<std::array<TimeValue, 3>>{{0, 250, -1}, {250, 500, 0}}));
    EXPECT_EQ(copy->layer(), 0);
    EXPECT_EQ(copy->volume(), 0.0) << "pictures are silent";
    EXPECT_EQ(copy->dimensions(), QSizeF(32, 24)) << "the movie's size";
}

TEST_F(ShadowCopy, NothingWithoutADestinationOrMedia) {
    FWTMovieTrack* track = backgroundTrack(0.5);
    // With a null destination no copy is returned.
    EXPECT_EQ(track->addShadowTrackToMovie(nullptr, false, false, 0, false, false), nullptr);
    FWTMovieTrack* empty = doc.movie.createTrackForRole(2, Video, true);
    const int before = doc.movie.theMovie()->trackCount();
    // A track with no media returns null and adds no track to the project movie, which the
    // unchanged track count confirms.
    EXPECT_EQ(empty->addShadowTrackToMovie(doc.movie.theMovie(), true, false, 0, false, true), nullptr);
    EXPECT_EQ(doc.movie.theMovie()->trackCount(), before);
}

// 64.7×48.2 is cut down to whole pixels, 64×48. The media time scale and graphics mode 260 are
// passed through unchanged, and video gets zero volume. Sound gets no size and volume 1.0. A
// time-code type or a null movie returns null without adding any track.
TEST(TrackOfType, SizesVolumesAndModes) {
    auto movie = moviekit::Movie::newMovie(600);
    moviekit::Track* video =
        FWTMovieTrack::addTrackOfType(moviekit::MediaType::Video, movie.get(), 1200, QSizeF(64.7, 48.2), 11, 260);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->dimensions(), QSizeF(64, 48)) << "whole pixels";
    EXPECT_EQ(video->volume(), 0.0);
    EXPECT_EQ(video->layer(), 11);
    EXPECT_EQ(video->media()->timeScale(), 1200);
    EXPECT_EQ(video->media()->graphicsMode(), 260);
    EXPECT_EQ(video->media()->opColor().red, 0xffff);

    moviekit::Track* sound =
        FWTMovieTrack::addTrackOfType(moviekit::MediaType::Sound, movie.get(), 44100, QSizeF(64, 48), 0, 0);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->dimensions(), QSizeF(0, 0));
    EXPECT_EQ(sound->volume(), 1.0);

    const int before = movie->trackCount();
    EXPECT_EQ(FWTMovieTrack::addTrackOfType(moviekit::MediaType::TimeCode, movie.get(), 600, QSizeF(1, 1), 0, 0),
              nullptr);
    EXPECT_EQ(FWTMovieTrack::addTrackOfType(moviekit::MediaType::Video, nullptr, 600, QSizeF(1, 1), 0, 0), nullptr);
    EXPECT_EQ(movie->trackCount(), before);
}

TEST_F(ShadowCopy, OnlyPicturesHaveAShadowTexture) {
    FWTMovieTrack* picture = backgroundTrack(0.5);
    // The texture is named by the role's string. It stays unusable until a shadow movie gives it
    // storage.
    FWTMovieTexture* texture = picture->shadowDXTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->name(), FWTMovieTrack::stringForRole(2));
    EXPECT_FALSE(texture->isTextureOk()) << "storage comes with the shadow movie";
    // Repeated calls return the same texture, and after shadowDXTextureDispose the next call makes
    // a new one.
    EXPECT_EQ(picture->shadowDXTexture(), texture) << "made once";
    picture->shadowDXTextureDispose();
    ASSERT_NE(picture->shadowDXTexture(), nullptr) << "made again on the next use";

    FWTMovieTrack* sound = doc.movie.createTrackForRole(5, moviekit::MediaType::Sound, true);
    ASSERT_NE(sound, nullptr);
    // A sound track has no shadow texture at all.
    EXPECT_EQ(sound->shadowDXTexture(), nullptr);
}
