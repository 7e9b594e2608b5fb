// The movies-task timer leaves the pictures alone while a modal window runs its loop, and
// draws what was asked for once the window has gone.
#include "FWTMovieTestSupport.h"

#include "FWTBufferTexture.h"

#include "EventLoopSpin.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

using namespace fwtest;
using platform::testing::spinFor;
using platform::testing::spinUntil;

TEST(MoviesTaskTimer, WaitsWhileAModalWindowIsUp) {
    Document doc;
    ASSERT_EQ(doc.movie.createQTMovieWithSettings(preset(32, 24, 12), artifacts() + "/m.mov", false), 0);
    ASSERT_EQ(doc.capture(0), 0);
    auto* texture = dynamic_cast<FWTBufferTexture*>(doc.movie.movieDXTexture());
    ASSERT_TRUE(texture && texture->isTextureOk());
    ASSERT_TRUE(spinUntil([&] { return !doc.movie.movieNeedsUpdate(); }));
    ASSERT_NE(doc.movie.moviesTaskTimer(), nullptr);

    // A request left standing (the picture had no storage when it was handled) that only a
    // timer tick can satisfy.
    texture->releaseDXTexture();
    doc.movie.requestMovieDisplayUpdate(true, false, false);
    spinFor(std::chrono::milliseconds(0));
    ASSERT_TRUE(doc.movie.movieNeedsUpdate());

    QWindow dialog;
    dialog.setModality(Qt::ApplicationModal);
    dialog.resize(120, 80);
    dialog.show();
    ASSERT_EQ(QGuiApplication::modalWindow(), &dialog);
    ASSERT_EQ(texture->createTextureWithSize(doc.movie.movieSize(), moviekit::fourCC("BGRA"), texture->name(), 1.0), 0);
    texture->installMovieDrawing(doc.movie.theMovie(), false);
    const int before = texture->drawCount();

    doc.movie.moviesTaskTimerFired(doc.movie.moviesTaskTimer());
    spinFor(std::chrono::milliseconds(350));
    EXPECT_EQ(texture->drawCount(), before) << "three ticks passed under the modal window";
    EXPECT_TRUE(doc.movie.movieNeedsUpdate());

    dialog.hide();
    ASSERT_EQ(QGuiApplication::modalWindow(), nullptr);
    EXPECT_TRUE(spinUntil([&] { return texture->drawCount() > before; }, std::chrono::seconds(2)));
    EXPECT_FALSE(doc.movie.movieNeedsUpdate());
    EXPECT_EQ(texture->pixels().pixel(1, 1), (imaging::Rgba8{colourFor(0)[0], colourFor(0)[1], colourFor(0)[2], 255}));
}
