// Frame rendering: raw tracks byte for byte against ffmpeg's own decode, the graphics modes,
// layer order, matrices, uncovered areas, requested sizes and the interesting-time search.
#include "FrameRenderer.h"
#include "Movie.h"
#include "MovieTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace moviekit;
using imaging::Bitmap;
using imaging::PixelLayout;
using imaging::Rgba8;

namespace {

// Pixel bytes in A,R,G,B order, as a Bitmap of ARGB layout reports them through pixel().
struct Argb {
    int a, r, g, b;
};

Argb argbAt(const Bitmap& bitmap, int x, int y) {
    // Reorders the Rgba8 channels into A, R, G, B.
    const Rgba8 p = bitmap.pixel(x, y);
    return {p.a, p.r, p.g, p.b};
}

std::string show(Argb p) {
    // Compared as text so a failure prints all four channels at once.
    return std::to_string(p.a) + "," + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b);
}

QByteArray solid(int width, int height, Argb c) {
    // Rows are packed with no padding, four bytes a pixel in A, R, G, B order.
    QByteArray bytes(width * height * 4, '\0');
    for (int i = 0; i < width * height; ++i) {
        bytes[4 * i] = char(c.a);
        bytes[4 * i + 1] = char(c.r);
        bytes[4 * i + 2] = char(c.g);
        bytes[4 * i + 3] = char(c.b);
    }
    return bytes;
}

// A track of one solid frame covering [0, 100) of the movie.
Track* addLayer(Movie& movie, int width, int height, Argb colour, int16_t layer, int16_t mode,
                const Matrix& matrix = Matrix()) {
    Track* track = movietest::addVideoTrack(movie, width, height);
    const TimeValue t = movietest::addFrame(track, solid(width, height, colour), width, height);
    // Shows the frame for 100 movie units from time 0.
    track->insertMedia(0, t, 100);
    track->setLayer(layer);
    track->setMatrix(matrix);
    // The 0x8000 operand colour is what halves the foreground alpha in the blend case.
    track->media()->setGraphicsMode(mode, RGBColor{0x8000, 0x8000, 0x8000});
    return track;
}

} // namespace

TEST(FrameRender, RawTracksMatchFfmpegByteForByte) {
    const QString path = movietest::artifactPath("render-raw.mov");
    ResultCode rc = Result::NoError;
    std::unique_ptr<Movie> movie = Movie::createFile(path, &rc);
    ASSERT_EQ(rc, Result::NoError);
    Track* track = movietest::addVideoTrack(*movie, 33, 17); // odd sizes catch row mistakes
    // The middle colour is half transparent, so alpha has to pass through unchanged as well.
    const uint32_t colours[] = {0xFF102030, 0x80FF0000, 0xFF00FF7F};
    for (int i = 0; i < 3; ++i) {
        const TimeValue t = movietest::addFrame(track, movietest::makeFrame(33, 17, colours[i], i), 33, 17);
        // −1 appends, putting the frames at 0, 100 and 200.
        ASSERT_EQ(track->insertMedia(-1, t, 100), Result::NoError);
    }
    ASSERT_EQ(movie->save(), Result::NoError);

    bool ok = false;
    const QByteArray reference =
        movietest::runTool("ffmpeg", {"-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "argb", "-"}, &ok);
    ASSERT_TRUE(ok) << "ffmpeg did not decode the movie";
    // 33 × 17 × 4 = 2244 bytes per frame.
    const int frameBytes = 33 * 17 * 4;
    ASSERT_EQ(reference.size(), 3 * frameBytes);
    FrameRenderer renderer;
    for (int i = 0; i < 3; ++i) {
        // Each frame is rendered halfway through its 100 units: at 50, 150 and 250.
        const Bitmap frame = renderer.renderMovie(*movie, i * 100 + 50, {}, PixelLayout::ARGB, &rc);
        ASSERT_EQ(rc, Result::NoError);
        ASSERT_EQ(frame.width(), 33);
        ASSERT_EQ(frame.height(), 17);
        QByteArray ours;
        // Rows are copied one at a time so any padding past 33 pixels stays out of the comparison.
        for (int y = 0; y < 17; ++y) {
            ours.append(reinterpret_cast<const char*>(frame.scanLine(y)), 33 * 4);
        }
        EXPECT_EQ(ours, reference.mid(i * frameBytes, frameBytes)) << "frame " << i;
    }
}

// Background 4×4 opaque (layer 1) behind a 2×2 foreground (layer 0) at offset (1, 1).
struct CompositeCase {
    const char* name;
    int16_t mode;
    Argb foreground;
    Argb expectedOverlap; // at (1, 1)
};

TEST(FrameRender, GraphicsModesLayersAndMatrixOffset) {
    const Argb background{255, 200, 100, 0};
    const CompositeCase cases[] = {
        {"copy", GraphicsMode::Copy, {128, 0, 0, 255}, {128, 0, 0, 255}},
        {"straight alpha", GraphicsMode::StraightAlpha, {128, 0, 0, 255}, {255, 100, 50, 128}},
        {"straight alpha, opaque", GraphicsMode::StraightAlpha, {255, 1, 2, 3}, {255, 1, 2, 3}},
        {"straight alpha, clear", GraphicsMode::StraightAlpha, {0, 9, 9, 9}, background},
        {"premultiplied black alpha", GraphicsMode::PremulBlackAlpha, {128, 0, 0, 128}, {255, 100, 50, 128}},
        // op colour 0x8000 halves the alpha: weight 128/255 × 0.5 ≈ 0.251
        {"straight alpha blend", GraphicsMode::StraightAlphaBlend, {128, 0, 0, 255}, {255, 150, 75, 64}},
    };
    for (const CompositeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Movie> movie = Movie::newMovie();
        addLayer(*movie, 4, 4, background, 1, GraphicsMode::Copy);
        // The translation puts the 2×2 foreground over pixels 1 to 2 on both axes.
        addLayer(*movie, 2, 2, c.foreground, 0, c.mode, Matrix::translation(1, 1));
        FrameRenderer renderer;
        ResultCode rc = Result::NoError;
        // Time 10 lies inside both tracks' [0, 100).
        const Bitmap frame = renderer.renderMovie(*movie, 10, {}, PixelLayout::ARGB, &rc);
        ASSERT_EQ(rc, Result::NoError);
        ASSERT_EQ(frame.width(), 4);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
                EXPECT_EQ(show(argbAt(frame, x, y)), show(inside ? c.expectedOverlap : background))
                    << "at " << x << "," << y;
            }
        }
    }
}

TEST(FrameRender, LowerLayersAreInFrontAndUncoveredAreasStayTransparent) {
    std::unique_ptr<Movie> movie = Movie::newMovie();
    const Argb red{255, 255, 0, 0};
    const Argb blue{255, 0, 0, 255};
    // Red at layer -1 (front) on the left, blue at layer 2 (back) shifted right by one: they
    // overlap in column 1 and leave a corner of the 3×2 bounds uncovered.
    addLayer(*movie, 2, 1, red, -1, GraphicsMode::Copy);
    addLayer(*movie, 2, 2, blue, 2, GraphicsMode::Copy, Matrix::translation(1, 0));
    FrameRenderer renderer;
    ResultCode rc = Result::NoError;
    const Bitmap frame = renderer.renderMovie(*movie, 0, {}, PixelLayout::ARGB, &rc);
    ASSERT_EQ(rc, Result::NoError);
    ASSERT_EQ(frame.width(), 3);
    ASSERT_EQ(frame.height(), 2);
    EXPECT_EQ(show(argbAt(frame, 0, 0)), show(red));
    EXPECT_EQ(show(argbAt(frame, 1, 0)), show(red));
    EXPECT_EQ(show(argbAt(frame, 2, 0)), show(blue));
    // An uncovered pixel is all zero: transparent black.
    EXPECT_EQ(show(argbAt(frame, 0, 1)), show(Argb{0, 0, 0, 0}));
    EXPECT_EQ(show(argbAt(frame, 2, 1)), show(blue));

    // Straight alpha over an uncovered pixel keeps the layer's own colour and alpha.
    std::unique_ptr<Movie> lone = Movie::newMovie();
    // A straight-alpha layer with nothing below it.
    addLayer(*lone, 2, 2, {100, 10, 20, 30}, 0, GraphicsMode::StraightAlpha);
    const Bitmap alone = renderer.renderMovie(*lone, 0, {}, PixelLayout::ARGB, &rc);
    EXPECT_EQ(show(argbAt(alone, 1, 1)), show(Argb{100, 10, 20, 30}));

    // Disabled tracks are not drawn; one track alone is, enabled or not.
    movie->track(1)->setEnabled(false);
    const Bitmap back = renderer.renderMovie(*movie, 0, {}, PixelLayout::ARGB, &rc);
    EXPECT_EQ(show(argbAt(back, 0, 0)), show(blue)); // bounds are now blue's alone
    // renderTrack uses the track's own 2×1 bounds.
    const Bitmap front = renderer.renderTrack(*movie->track(1), 0, {}, PixelLayout::ARGB, &rc);
    ASSERT_EQ(front.width(), 2);
    EXPECT_EQ(show(argbAt(front, 1, 0)), show(red));
    // Past the end nothing covers the canvas.
    const Bitmap after = renderer.renderMovie(*movie, 500, {}, PixelLayout::ARGB, &rc);
    EXPECT_EQ(show(argbAt(after, 0, 0)), show(Argb{0, 0, 0, 0}));
}

TEST(FrameRender, RequestedSizeLayoutAndScaledTracks) {
    std::unique_ptr<Movie> movie = Movie::newMovie();
    // An 8×4 track whose left half is green and right half red, drawn at half size by its
    // matrix; the movie then renders at 2× (8×4) in BGRA.
    Track* track = movietest::addVideoTrack(*movie, 8, 4);
    QByteArray pixels = solid(8, 4, {255, 0, 255, 0});
    for (int y = 0; y < 4; ++y) {
        for (int x = 4; x < 8; ++x) {
            // Bytes 1 and 2 of a pixel are red and green, so this turns the right half red.
            pixels[(y * 8 + x) * 4 + 1] = char(255);
            pixels[(y * 8 + x) * 4 + 2] = 0;
        }
    }
    const TimeValue t = movietest::addFrame(track, pixels, 8, 4);
    track->insertMedia(0, t, 100);
    // Half scale gives the movie a natural size of 4×2.
    track->setMatrix(Matrix::scale(0.5, 0.5));
    FrameRenderer renderer;
    ResultCode rc = Result::NoError;
    const Bitmap natural = renderer.renderMovie(*movie, 0, {}, PixelLayout::ARGB, &rc);
    EXPECT_EQ(natural.width(), 4);
    EXPECT_EQ(natural.height(), 2);
    // The requested 8×4 scales back up; BGRA stores blue, green, red, alpha.
    const Bitmap big = renderer.renderMovie(*movie, 0, QSize(8, 4), PixelLayout::BGRA, &rc);
    ASSERT_EQ(big.width(), 8);
    ASSERT_EQ(big.layout(), PixelLayout::BGRA);
    // Row 1, pixel 0 lies in the green left half.
    EXPECT_EQ(big.scanLine(1)[0], 0);           // blue
    EXPECT_EQ(big.scanLine(1)[1], 255);         // green
    EXPECT_EQ(big.scanLine(1)[3], 255);         // alpha
    // Byte 2 of the last pixel is its red, from the right half.
    EXPECT_EQ(big.scanLine(1)[7 * 4 + 2], 255); // red at the right edge
}

TEST(FrameRender, EmptyMovieAndBadSamplesGiveErrors) {
    FrameRenderer renderer;
    ResultCode rc = Result::NoError;
    std::unique_ptr<Movie> empty = Movie::newMovie();
    // An empty movie gives a null bitmap and InvalidMovie.
    EXPECT_TRUE(renderer.renderMovie(*empty, 0, {}, PixelLayout::ARGB, &rc).isNull());
    EXPECT_EQ(rc, Result::InvalidMovie);

    // A sample shorter than its description says.
    std::unique_ptr<Movie> movie = Movie::newMovie();
    Track* track = movietest::addVideoTrack(*movie, 4, 4);
    TimeValue t = -1;
    // Ten bytes, against the 4 × 4 × 4 = 64 the description calls for.
    track->media()->addSample(QByteArray(10, 'x'), 100, ImageDescription::rawARGB(4, 4).toSampleDescription(), 0, &t);
    track->insertMedia(0, t, 100);
    EXPECT_TRUE(renderer.renderMovie(*movie, 0, {}, PixelLayout::ARGB, &rc).isNull());
    EXPECT_NE(rc, Result::NoError);
}

TEST(FrameRender, InterestingVideoTimes) {
    std::unique_ptr<Movie> movie = Movie::newMovie();
    Track* track = movietest::addVideoTrack(*movie, 2, 2);
    for (int i = 0; i < 3; ++i) {
        const TimeValue t = movietest::addFrame(track, movietest::makeFrame(2, 2, 0xFF000000u + i), 2, 2);
        track->insertMedia(-1, t, 100);
    }
    // The 50-unit empty segment at 100 pushes the second and third frames to 150 and 250.
    track->insertEmptySegment(100, 50); // frames at 0, 150, 250; ends at 350
    // Searching forward gives the next start strictly after the time, empty segment included, or
    // the movie's end; 100 is where the empty segment begins.
    EXPECT_EQ(FrameRenderer::interestingVideoTime(*movie, 0, 1), 100);
    EXPECT_EQ(FrameRenderer::interestingVideoTime(*movie, 100, 1), 150);
    EXPECT_EQ(FrameRenderer::interestingVideoTime(*movie, 200, 1), 250);
    EXPECT_EQ(FrameRenderer::interestingVideoTime(*movie, 260, 1), 350);
    // At the end there is nothing further, so the end itself comes back.
    EXPECT_EQ(FrameRenderer::interestingVideoTime(*movie, 350, 1), 350);
    // Searching backward gives the nearest start strictly before the time, stopping at 0.
    EXPECT_EQ(FrameRenderer::interestingVideoTime(*movie, 260, -1), 250);
    EXPECT_EQ(FrameRenderer::interestingVideoTime(*movie, 250, -1), 150);
    EXPECT_EQ(FrameRenderer::interestingVideoTime(*movie, 0, -1), 0);
}
