// The three pictures of a document (project frame, background and foreground composites):
// when their textures come, what they show, when they are drawn, and the movies-task timer.
#include "FWTMediaTrackFixtures.h"

#include "FWTBufferTexture.h"
#include "FWTMovieTexture.h"

#include "DXLog.h"
#include "EventLoopSpin.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTimer>

using namespace fwtest;
using platform::testing::spinFor;
using platform::testing::spinOnce;
using platform::testing::spinUntil;

namespace {

// Pixel type the timer helper uses to recreate storage by hand.
const moviekit::FourCC BGRA = moviekit::fourCC("BGRA");

// Yields null for any texture that is not an FWTBufferTexture; settle() asserts non-null.
FWTBufferTexture* buffer(FWTMovieTexture* texture) { return dynamic_cast<FWTBufferTexture*>(texture); }

imaging::Rgba8 rgba(const Colour& c) { return {c[0], c[1], c[2], 255}; }

// What a cleared picture reads back.
constexpr imaging::Rgba8 kTransparent{0, 0, 0, 0};

// Background colours change every frame, so the one-frame lead shows in the pixels.
const std::vector<Colour> kBackground{{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {90, 90, 90}};
// Four colours for three project frames: with the one-frame lead, frame view 3 shows index 3.
const std::vector<Colour> kForeground{{250, 250, 0}, {0, 250, 250}, {250, 0, 250}, {60, 60, 60}};

// A 32 × 24 project at 12 fps with three frames, a background and a foreground track.
class Display : public ::testing::Test {
protected:
    // The project has pixel aspect 1.5, a background track at layer 30 and a foreground track at
    // 1. Both composites must exist before any test runs.
    void SetUp() override {
        ASSERT_EQ(doc.movie.createQTMovieWithSettings(preset(32, 24, 12, {{FWTDocumentSettingPixelAspectRatio, 1.5}}),
                                                      artifacts() + "/d.mov", false),
                  0);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(doc.capture(i), 0);
        background = mediaTrack(doc.movie, kBackground, 30, true);
        foreground = mediaTrack(doc.movie, kForeground, 1, true);
        doc.movie.updateBackgroundForegroundTracksMovies();
        ASSERT_NE(doc.movie.backgroundTracksMovie(), nullptr);
        ASSERT_NE(doc.movie.foregroundTracksMovie(), nullptr);
    }

    // All three textures made and everything asked for drawn.
    void settle() {
        textures = {buffer(doc.movie.movieDXTexture()), buffer(doc.movie.backgroundTracksDXTexture()),
                    buffer(doc.movie.foregroundTracksDXTexture())};
        for (FWTBufferTexture* t : textures)
            ASSERT_TRUE(t && t->isTextureOk());
        ASSERT_TRUE(spinUntil([&] { return !anyFlag(); }));
    }
    bool anyFlag() const {
        return doc.movie.movieNeedsUpdate() || doc.movie.backgroundNeedsUpdate() || doc.movie.foregroundNeedsUpdate();
    }
    std::array<int, 3> drawCounts() const {
        return {textures[0]->drawCount(), textures[1]->drawCount(), textures[2]->drawCount()};
    }

    Document doc;
    FWTMovieTrack* background = nullptr;
    FWTMovieTrack* foreground = nullptr;
    // Project frame, background and foreground, in that order, as drawCounts() reports them.
    std::array<FWTBufferTexture*, 3> textures{};
};

// Installs a texture factory for the life of the object.
struct FactoryScope {
    explicit FactoryScope(FWTMovieTexture::Factory factory) { FWTMovieTexture::setFactory(std::move(factory)); }
    ~FactoryScope() { FWTMovieTexture::setFactory({}); }
};

// A texture whose storage cannot be made the first `failures` times.
class FailingTexture : public FWTBufferTexture {
public:
    // m_failures counts down with each attempt.
    FailingTexture(const QString& name, int failures) : FWTBufferTexture(name), m_failures(failures) {}
    int32_t createTextureWithSize(QSizeF size, moviekit::FourCC type, const QString& name, double ratio) override {
        ++attempts;
        // Post-decrement: with failures = 1 the first call sees 1 and fails, and the second sees 0
        // and proceeds.
        if (m_failures-- > 0)
            return -108;
        return FWTBufferTexture::createTextureWithSize(size, type, name, ratio);
    }
    void releaseDXTexture() override {
        ++releases;
        FWTBufferTexture::releaseDXTexture();
    }
    int attempts = 0;
    int releases = 0;

private:
    int m_failures;
};

// The process-wide log, written to this test's folder while the object lives.
struct LogScope {
    explicit LogScope(long captureLevel) {
        DXLogSetDestination(DXLogDestinationFile);
        DXLogSetDomainLevel(3, captureLevel);
        const QString path = artifacts() + "/display.log";
        QFile::remove(path); // a fresh log: the folder outlives the run
        EXPECT_TRUE(DXLogOpen(path));
    }
    ~LogScope() {
        DXLogClose();
        DXLogSetDomainLevel(3, 0);
        DXLogSetDestination(DXLogDestinationNone);
    }
};

} // namespace

// The three texture objects exist before any movie, without storage. Their storage comes with the
// project movie and takes its size, BGRA layout and pixel aspect.
TEST(DisplayTextures, ComeOnceThereIsAMovieAndCarryItsGeometry) {
    Document doc;
    FWTMovieTexture* texture = doc.movie.movieDXTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->name(), QStringLiteral("Movie"));
    EXPECT_FALSE(texture->isTextureOk()) << "no movie, no storage";
    EXPECT_EQ(doc.movie.movieDXTexture(), texture) << "one object for the movie's life";
    EXPECT_EQ(doc.movie.backgroundTracksDXTexture()->name(), QStringLiteral("BackgroundTracks"));
    EXPECT_EQ(doc.movie.foregroundTracksDXTexture()->name(), QStringLiteral("ForegroundTracks"));

    ASSERT_EQ(doc.movie.createQTMovieWithSettings(preset(40, 30, 12, {{FWTDocumentSettingPixelAspectRatio, 1.5}}),
                                                  artifacts() + "/t.mov", false),
              0);
    // Cleared here, so the flags checked below are ones set after creation.
    doc.movie.clearNeedsUpdateFlags();
    EXPECT_EQ(doc.movie.movieDXTexture(), texture);
    ASSERT_TRUE(texture->isTextureOk());
    EXPECT_EQ(buffer(texture)->pixels().width(), 40);
    EXPECT_EQ(buffer(texture)->pixels().height(), 30);
    EXPECT_EQ(buffer(texture)->pixels().layout(), imaging::PixelLayout::BGRA);
    EXPECT_DOUBLE_EQ(texture->texturePixelAspectRatio(), 1.5);
    EXPECT_EQ(texture->textureMovie(), doc.movie.theMovie());
    EXPECT_TRUE(doc.movie.movieNeedsUpdate() && doc.movie.backgroundNeedsUpdate() && doc.movie.foregroundNeedsUpdate())
        << "a new texture asks for all pictures";
    EXPECT_FALSE(doc.movie.backgroundTracksDXTexture()->isTextureOk()) << "no composite yet";

    // The texture follows later changes of the pixel aspect ratio.
    doc.movie.setMoviePixelAspectRatio(0.9);
    EXPECT_DOUBLE_EQ(texture->texturePixelAspectRatio(), 0.9);
}

// The factory replaces only the "Movie" texture, with one that fails its first storage attempt.
TEST(DisplayTextures, AFailedTextureIsLoggedAndTriedAgainOnTheNextUse) {
    std::shared_ptr<FailingTexture> failing;
    FactoryScope factory([&](const QString& name) -> std::shared_ptr<FWTMovieTexture> {
        if (name != QStringLiteral("Movie"))
            return nullptr;
        failing = std::make_shared<FailingTexture>(name, 1);
        return failing;
    });
    // Level 0 still captures the failure line checked below.
    LogScope log(0);
    Document doc;
    ASSERT_EQ(doc.movie.createQTMovieWithSettings(preset(32, 24, 12), artifacts() + "/f.mov", false), 0);
    ASSERT_EQ(doc.capture(0), 0);
    spinOnce();

    // The first use already made one failed attempt.
    FWTMovieTexture* texture = doc.movie.movieDXTexture();
    ASSERT_EQ(texture, failing.get());
    EXPECT_EQ(failing->attempts, 1);
    EXPECT_FALSE(texture->isTextureOk());
    EXPECT_GE(failing->releases, 1) << "what the failed attempt left is freed";
    EXPECT_TRUE(DXLogContent().contains(QStringLiteral("Creating new OpenGL texture failed for Movie (Error=-108)")))
        << DXLogContent().toStdString();

    // Until the texture works its picture is not drawn, and the request stays.
    doc.movie.requestMovieDisplayUpdate(true, false, false);
    spinOnce();
    EXPECT_TRUE(doc.movie.movieNeedsUpdate());
    EXPECT_EQ(failing->drawCount(), 0);

    // The getter retries storage on the same object. The standing request is then drawn with
    // captured frame 0's colour.
    EXPECT_EQ(doc.movie.movieDXTexture(), texture) << "the same object, tried again";
    EXPECT_EQ(failing->attempts, 2);
    ASSERT_TRUE(texture->isTextureOk());
    ASSERT_TRUE(spinUntil([&] { return failing->drawCount() > 0; }));
    EXPECT_FALSE(doc.movie.movieNeedsUpdate());
    EXPECT_EQ(failing->pixels().pixel(5, 5), rgba(colourFor(0)));
    EXPECT_EQ(doc.movie.movieDXTexture(), texture);
    EXPECT_EQ(failing->attempts, 2) << "a working texture is not made again";
}

// Every case flags some pictures twice in one turn and expects exactly one drawing of each flagged
// picture and none of the others.
TEST_F(Display, OnlyFlaggedMoviesAreDrawn) {
    settle();
    struct Case {
        bool movie, background, foreground;
    } cases[] = {
        {true, false, false}, {false, true, false}, {false, false, true}, {true, true, true}, {false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.movie << c.background << c.foreground);
        const auto before = drawCounts();
        // Several requests in one turn make one drawing per movie.
        doc.movie.requestMovieDisplayUpdate(c.movie, c.background, c.foreground);
        doc.movie.requestMovieDisplayUpdate(c.movie, c.background, c.foreground);
        EXPECT_EQ(drawCounts(), before) << "requests never draw at once";
        ASSERT_TRUE(spinUntil([&] { return !anyFlag(); }));
        // One more turn after the flags clear, to catch any second drawing.
        spinOnce();
        const auto after = drawCounts();
        EXPECT_EQ(after[0] - before[0], c.movie ? 1 : 0);
        EXPECT_EQ(after[1] - before[1], c.background ? 1 : 0);
        EXPECT_EQ(after[2] - before[2], c.foreground ? 1 : 0);
    }
}

// Releasing only the background storage and drawing synchronously shows each flag handled on its
// own: two pictures drawn, one flag left.
TEST_F(Display, AFlagWhoseTextureIsNotReadyStaysSet) {
    settle();
    const auto before = drawCounts();
    textures[1]->releaseDXTexture();
    doc.movie.requestMovieDisplayUpdate(true, true, true);
    doc.movie.updateMovieDisplay();
    const auto after = drawCounts();
    EXPECT_FALSE(doc.movie.movieNeedsUpdate());
    EXPECT_FALSE(doc.movie.foregroundNeedsUpdate());
    EXPECT_TRUE(doc.movie.backgroundNeedsUpdate()) << "tried again on the next tick";
    EXPECT_EQ(after[0] - before[0], 1);
    EXPECT_EQ(after[1] - before[1], 0);
    EXPECT_EQ(after[2] - before[2], 1);

    // The getter makes the storage again and the picture follows.
    EXPECT_TRUE(doc.movie.backgroundTracksDXTexture()->isTextureOk());
    ASSERT_TRUE(spinUntil([&] { return !anyFlag(); }));
    EXPECT_GT(textures[1]->drawCount(), before[1]);
}

// Storage exists but the empty project draws nothing and its flag stays, until the first captured
// frame asks for a drawing.
TEST(DisplayTextures, AProjectWithoutFramesIsNotDrawn) {
    Document doc;
    ASSERT_EQ(doc.movie.createQTMovieWithSettings(preset(32, 24, 12), artifacts() + "/e.mov", false), 0);
    FWTBufferTexture* texture = buffer(doc.movie.movieDXTexture());
    ASSERT_TRUE(texture->isTextureOk());
    spinOnce();
    EXPECT_EQ(texture->drawCount(), 0);
    EXPECT_TRUE(doc.movie.movieNeedsUpdate());
    // The first captured frame is drawn by the request its edit makes.
    ASSERT_EQ(doc.capture(4), 0);
    ASSERT_TRUE(spinUntil([&] { return !doc.movie.movieNeedsUpdate(); }));
    EXPECT_EQ(texture->pixels().pixel(0, 0), rgba(colourFor(4)));
}

// The corners at 0 and 31, 0 and 23 cover the 32 × 24 picture, although the tracks' own pictures
// are 4 × 4.
TEST_F(Display, PixelsOfTheThreePictures) {
    settle();
    struct Case {
        int frameView;
        imaging::Rgba8 movie, background, foreground;
    } cases[] = {
        // The composites stand one frame after the project's frame.
        {1, rgba(colourFor(0)), rgba(kBackground[1]), rgba(kForeground[1])},
        {3, rgba(colourFor(2)), rgba(kBackground[3]), rgba(kForeground[3])},
        {2, rgba(colourFor(1)), rgba(kBackground[2]), rgba(kForeground[2])},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameView);
        doc.movie.setFrameView(c.frameView);
        ASSERT_TRUE(spinUntil([&] { return !anyFlag(); }));
        for (int y : {0, 23})
            for (int x : {0, 31}) {
                EXPECT_EQ(textures[0]->pixels().pixel(x, y), c.movie) << x << "," << y;
                EXPECT_EQ(textures[1]->pixels().pixel(x, y), c.background) << x << "," << y;
                EXPECT_EQ(textures[2]->pixels().pixel(x, y), c.foreground) << x << "," << y;
            }
    }

    // Before the first frame nothing shows in the frame's picture.
    doc.movie.setFrameView(0);
    EXPECT_EQ(textures[0]->pixels().pixel(3, 3), kTransparent);

    // When the background composite goes, its old picture goes with it.
    background->setPlaybackEnabled(false);
    doc.movie.updateBackgroundForegroundTracksMovies();
    EXPECT_EQ(doc.movie.backgroundTracksMovie(), nullptr);
    EXPECT_EQ(textures[1]->textureMovie(), nullptr);
    EXPECT_EQ(textures[1]->pixels().pixel(3, 3), kTransparent);
    EXPECT_EQ(doc.movie.selectedBackgroundTrack(), background) << "still the chosen track";
}

// At level 2 no drawing is logged; at level 3 each of the three pictures writes a line. The inner
// scope closes before the second log is opened fresh.
TEST_F(Display, WritesEachDrawingToTheLogAtDetailLevel) {
    settle();
    {
        LogScope log(2);
        doc.movie.requestMovieDisplayUpdate(true, true, true);
        doc.movie.updateMovieDisplay();
        EXPECT_FALSE(DXLogContent().contains(QStringLiteral("MoviesTask")));
    }
    LogScope log(3);
    doc.movie.requestMovieDisplayUpdate(true, true, true);
    doc.movie.updateMovieDisplay();
    const QString content = DXLogContent();
    for (const char* line :
         {"updateMovieDisplay - MoviesTask for 0x", "updateMovieDisplay - MoviesTask for background movie 0x",
          "updateMovieDisplay - MoviesTask for foreground movie 0x"})
        EXPECT_TRUE(content.contains(QString::fromLatin1(line))) << line << "\n" << content.toStdString();
}

// setMovieToCompositor() activates the playback movie and points the project picture at it.
// Removal deactivates a movie and clears the texture only if the texture showed that movie.
TEST_F(Display, PlaybackShowsItsOwnMovieInTheFramesPicture) {
    settle();
    auto playback = colourMovie({{1, 2, 3}}, 12);
    playback->setActive(false);
    doc.movie.setMovieToCompositor(playback.get(), true);
    EXPECT_TRUE(playback->isActive());
    EXPECT_EQ(textures[0]->textureMovie(), playback.get());
    ASSERT_TRUE(spinUntil([&] { return !doc.movie.movieNeedsUpdate(); }));
    EXPECT_EQ(textures[0]->pixels().pixel(4, 4), rgba({1, 2, 3}));

    // A movie the picture does not show is only made inactive.
    auto other = colourMovie({{9, 9, 9}}, 12);
    doc.movie.removeMovieFromCompositor(other.get());
    EXPECT_FALSE(other->isActive());
    EXPECT_EQ(textures[0]->textureMovie(), playback.get());

    doc.movie.removeMovieFromCompositor(playback.get());
    EXPECT_FALSE(playback->isActive());
    EXPECT_EQ(textures[0]->textureMovie(), nullptr);

    // Clearing the buffer of the frame's picture tells no one.
    int updates = 0;
    QObject::connect(textures[0], &FWTMovieTexture::textureUpdated, [&] { ++updates; });
    doc.movie.clearMovieTextureBuffer();
    EXPECT_EQ(textures[0]->pixels().pixel(4, 4), kTransparent);
    EXPECT_EQ(updates, 0);
}

// Without a project movie there is no picture to show playback in, so the playback movie stays
// inactive and no update is flagged.
TEST(DisplayTextures, PlaybackNeedsTheFramesPicture) {
    FWTMovie movie;
    auto playback = colourMovie({{1, 2, 3}}, 12);
    playback->setActive(false);
    movie.setMovieToCompositor(playback.get(), true);
    EXPECT_FALSE(playback->isActive()) << "no picture to show it in";
    EXPECT_FALSE(movie.movieNeedsUpdate());
}

// There is no rotoscope picture until a track of that role exists; then the picture is the track's
// shadow texture.
TEST_F(Display, TheRotoscopePictureIsItsTracksShadowTexture) {
    EXPECT_EQ(doc.movie.cueVideoDXTexture(), nullptr);
    FWTMovieTrack* rotoscope =
        doc.movie.createTrackForRole(FWTMovieTrack::CueVideoSyncRole, moviekit::MediaType::Video, true);
    ASSERT_NE(rotoscope, nullptr);
    ASSERT_NE(doc.movie.cueVideoDXTexture(), nullptr);
    EXPECT_EQ(doc.movie.cueVideoDXTexture(), rotoscope->shadowDXTexture());
}

// windowWillClose() detaches every texture from its movie. closeDocument() then drops both
// composites, frees all storage and removes the timer.
TEST_F(Display, ClosingLetsGoOfEveryMovie) {
    settle();
    doc.movie.windowWillClose();
    for (FWTBufferTexture* t : textures)
        EXPECT_EQ(t->textureMovie(), nullptr);
    doc.movie.closeDocument();
    EXPECT_EQ(doc.movie.backgroundTracksMovie(), nullptr);
    EXPECT_EQ(doc.movie.foregroundTracksMovie(), nullptr);
    for (FWTBufferTexture* t : textures)
        EXPECT_FALSE(t->isTextureOk());
    EXPECT_EQ(doc.movie.moviesTaskTimer(), nullptr);
}

// Save As replaces the project movie. The project picture follows to the new one and draws as
// before, with the composites still one frame ahead.
TEST_F(Display, SaveAsMovesTheFramesPictureToTheNewMovie) {
    settle();
    const moviekit::Movie* old = doc.movie.theMovie();
    ASSERT_EQ(doc.movie.saveMovieFileAtPath(artifacts() + "/copy.mov"), 0);
    ASSERT_NE(doc.movie.theMovie(), old);
    EXPECT_EQ(textures[0]->textureMovie(), doc.movie.theMovie());
    doc.movie.setFrameView(1);
    ASSERT_TRUE(spinUntil([&] { return !anyFlag(); }));
    EXPECT_EQ(textures[0]->pixels().pixel(0, 0), rgba(colourFor(0)));
    EXPECT_EQ(textures[1]->pixels().pixel(0, 0), rgba(kBackground[1]));
}

// --- the movies-task timer ---

namespace {

// The frame's picture loses its storage while a request is handled, so that the request is
// left standing; then it gets storage back without asking for a drawing. Only a timer tick
// draws it from then on.
void leaveARequestForTheTimer(FWTMovie& movie, FWTBufferTexture* texture) {
    texture->releaseDXTexture();
    movie.requestMovieDisplayUpdate(true, false, false);
    spinOnce();
    ASSERT_TRUE(movie.movieNeedsUpdate());
    // Storage remade directly on the texture at the movie's size, not through the movie's getter.
    ASSERT_EQ(texture->createTextureWithSize(movie.movieSize(), BGRA, texture->name(), 1.0), 0);
    texture->installMovieDrawing(movie.theMovie(), false);
}

} // namespace

// The timer repeats every 100 ms while a window is set. A direct call with no timer as sender
// draws nothing, and the next real tick draws the standing request within a second.
TEST_F(Display, TheTimerDrawsEveryTenthOfASecondWhileAWindowIsAttached) {
    settle();
    QTimer* timer = doc.movie.moviesTaskTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 100);
    EXPECT_TRUE(timer->isActive());
    EXPECT_FALSE(timer->isSingleShot());

    const int before = textures[0]->drawCount();
    leaveARequestForTheTimer(doc.movie, textures[0]);
    doc.movie.moviesTaskTimerFired(nullptr);
    EXPECT_EQ(textures[0]->drawCount(), before) << "only a timer's call draws";
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(spinUntil([&] { return textures[0]->drawCount() > before; }, std::chrono::seconds(2)));
    EXPECT_LE(clock.elapsed(), 1000);
    EXPECT_FALSE(doc.movie.movieNeedsUpdate());
    // Over 250 ms, two or more ticks come with no flag set, and none of them draws.
    spinFor(std::chrono::milliseconds(250));
    EXPECT_EQ(textures[0]->drawCount(), before + 1) << "ticks without a flag draw nothing";

    // Another window: the old timer is gone, a new one runs.
    QPointer<QTimer> old(timer);
    FakeWindow other;
    doc.movie.setWindowController(&other);
    EXPECT_TRUE(old.isNull());
    ASSERT_NE(doc.movie.moviesTaskTimer(), nullptr);
    EXPECT_TRUE(doc.movie.moviesTaskTimer()->isActive());
    doc.movie.setWindowController(&other);
    EXPECT_NE(doc.movie.moviesTaskTimer(), nullptr) << "the same window keeps its timer";
}

// Once the window is set to null there is no timer. Over 350 ms, more than three intervals, the
// standing request is neither drawn nor cleared.
TEST_F(Display, NoTickOnceTheWindowHasGone) {
    settle();
    doc.movie.setWindowController(nullptr);
    EXPECT_EQ(doc.movie.windowController(), nullptr);
    EXPECT_EQ(doc.movie.moviesTaskTimer(), nullptr);
    const int before = textures[0]->drawCount();
    leaveARequestForTheTimer(doc.movie, textures[0]);
    spinFor(std::chrono::milliseconds(350));
    EXPECT_EQ(textures[0]->drawCount(), before);
    EXPECT_TRUE(doc.movie.movieNeedsUpdate());
}
