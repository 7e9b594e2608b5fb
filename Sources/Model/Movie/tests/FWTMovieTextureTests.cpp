// The processor-side movie texture: storage, drawing a movie's current time, clearing.
#include "FWTMovieTestSupport.h"

#include "FWTBufferTexture.h"

#include "ImageDescription.h"
#include "Media.h"

using namespace fwtest;

namespace {

// Two frames of 100 units: red, then blue.
std::unique_ptr<moviekit::Movie> twoColourMovie() {
    // The movie and media both use timescale 600, so media and movie times are in the same units
    // and each 100-unit sample is one 100-unit step of movie time.
    auto movie = moviekit::Movie::newMovie(600);
    moviekit::Track* track = movie->newTrack(QSizeF(8, 6), 0);
    moviekit::Media* media = track->newMedia(moviekit::MediaType::Video, 600);
    const auto description = moviekit::ImageDescription::rawARGB(8, 6).toSampleDescription();
    moviekit::TimeValue red = 0;
    moviekit::TimeValue blue = 0;
    // Each addSample stores the media time where its sample starts; only `red` is used, as the
    // start of one insert that spans both samples.
    media->addSample(solidFrameBytes(8, 6, 255, 0, 0), 100, description, 0, &red);
    media->addSample(solidFrameBytes(8, 6, 0, 0, 255), 100, description, 0, &blue);
    // Inserting 200 units from red's media time puts both frames on the track: movie times 0–99
    // show red, 100–199 show blue, and from 200 on the track has nothing.
    track->insertMedia(0, red, 200);
    return movie;
}

} // namespace

TEST(BufferTexture, DrawsTheMoviesCurrentTime) {
    auto movie = twoColourMovie();
    auto texture = FWTMovieTexture::textureWithName(QStringLiteral("Movie"));
    auto* buffer = dynamic_cast<FWTBufferTexture*>(texture.get());
    ASSERT_NE(buffer, nullptr);
    EXPECT_FALSE(texture->isTextureOk());
    // With no storage yet the install does not attach the movie, so it has to be installed again
    // once createTextureWithSize has succeeded.
    texture->installMovieDrawing(movie.get(), true);
    EXPECT_EQ(texture->textureMovie(), nullptr) << "no drawing before there is storage";

    ASSERT_EQ(texture->createTextureWithSize(QSizeF(8, 6), moviekit::fourCC("BGRA"), QStringLiteral("Movie"), 1.25), 0);
    EXPECT_TRUE(texture->isTextureOk());
    EXPECT_DOUBLE_EQ(texture->texturePixelAspectRatio(), 1.25);
    int updates = 0;
    // Counts textureUpdated signals; the three moviesTask calls below are expected to emit once
    // each, giving 3 in all.
    QObject::connect(texture.get(), &FWTMovieTexture::textureUpdated, [&] { ++updates; });

    texture->installMovieDrawing(movie.get(), false);
    EXPECT_EQ(texture->textureMovie(), movie.get());
    EXPECT_EQ(updates, 0) << "without forcing the movie draws at its next task";
    texture->moviesTask();
    EXPECT_EQ(buffer->pixels().pixel(3, 2), (imaging::Rgba8{255, 0, 0, 255}));
    // Time 150 lies in the second 100-unit frame (100–199), so the texture turns blue; (7, 5) is
    // the last pixel of the 8 × 6 frame.
    movie->setCurrentTime(150);
    texture->moviesTask();
    EXPECT_EQ(buffer->pixels().pixel(7, 5), (imaging::Rgba8{0, 0, 255, 255}));
    movie->setCurrentTime(500); // past the end: nothing to show
    texture->moviesTask();
    // At time 500 the track shows nothing, and the texture is cleared to transparent black rather
    // than keeping the blue frame.
    EXPECT_EQ(buffer->pixels().pixel(0, 0), (imaging::Rgba8{0, 0, 0, 0}));
    EXPECT_EQ(updates, 3);

    movie->setCurrentTime(0);
    // A forced install draws at once, so red is already in the pixels without a moviesTask call.
    texture->installMovieDrawing(movie.get(), true);
    EXPECT_EQ(buffer->pixels().pixel(0, 0).r, 255);
    texture->removeMovieDrawing();
    EXPECT_EQ(texture->textureMovie(), nullptr);
    // Removing the drawing also clears the pixels it left.
    EXPECT_EQ(buffer->pixels().pixel(0, 0), (imaging::Rgba8{0, 0, 0, 0}));

    texture->releaseDXTexture();
    EXPECT_FALSE(texture->isTextureOk());
    // After release the same buffer object accepts new storage, here at twice the size, and
    // reports the new width.
    EXPECT_EQ(texture->createTextureWithSize(QSizeF(16, 12), moviekit::fourCC("BGRA"), QStringLiteral("Movie"), 1.0), 0)
        << "usable again after release";
    EXPECT_EQ(buffer->pixels().width(), 16);
}

// A zero width and the "YUV2" format each give a nonzero result, and neither leaves a usable
// texture.
TEST(BufferTexture, RefusesStorageItCannotMake) {
    auto texture = FWTMovieTexture::textureWithName(QStringLiteral("BackgroundTracks"));
    EXPECT_NE(texture->createTextureWithSize(QSizeF(0, 6), moviekit::fourCC("BGRA"), texture->name(), 1.0), 0);
    EXPECT_NE(texture->createTextureWithSize(QSizeF(8, 6), moviekit::fourCC("YUV2"), texture->name(), 1.0), 0);
    EXPECT_FALSE(texture->isTextureOk());
}

TEST(MovieTexture, AnInstalledFactoryMakesTheTextures) {
    QStringList made;
    // The factory gets the requested name and its texture is returned as made, so the name carries
    // the suffix the factory added.
    FWTMovieTexture::setFactory([&](const QString& name) {
        made << name;
        return std::make_shared<FWTBufferTexture>(name + QStringLiteral(" (installed)"));
    });
    EXPECT_EQ(FWTMovieTexture::textureWithName(QStringLiteral("ForegroundTracks"))->name(),
              QStringLiteral("ForegroundTracks (installed)"));
    // An empty function puts back the default construction; `made` shows the factory ran for the
    // first name only.
    FWTMovieTexture::setFactory({});
    EXPECT_EQ(FWTMovieTexture::textureWithName(QStringLiteral("Movie"))->name(), QStringLiteral("Movie"));
    EXPECT_EQ(made, QStringList{QStringLiteral("ForegroundTracks")});
}
