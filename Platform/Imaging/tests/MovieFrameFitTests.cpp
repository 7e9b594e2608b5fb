// Scaling and cropping a captured picture to the movie frame.
#include "ImagingTestSupport.h"
#include "MovieFrameFit.h"

#include <gtest/gtest.h>

using namespace imaging;
using namespace imaging::testing;

TEST(MovieFrameFit, GeometryTable) {
    struct Case {
        const char* name;
        double w, h, a; // picture size and pixel aspect ratio
        unsigned W, H;  // movie frame
        double P;       // movie pixel aspect ratio
        double aspect, scale;
        double cropX, cropY;
    };
    // Expected values follow from the code's rules. Wide camera: scale 480/720 gives an 853.3-wide
    // picture, and (853.3 − 640)/2 = 106.7 floors to 106. Portrait: scale 640/480 gives 853.3
    // high, so cropY is 186. Anamorphic: 720·1.4568 ≈ 1048.9 at scale 1, cropX 12. Wide movie
    // pixels: aspect 15/16 makes 1920 into 1800, and scale 576/1080 gives 960, cropX 120.
    const Case cases[] = {
        {"wide camera into 4:3", 1280, 720, 1, 640, 480, 1, 1, 480.0 / 720, 106, 0},
        {"within 1 % is exactly 1", 641, 481, 1, 640, 480, 1, 1, 1, 0, 0},
        {"same size", 640, 480, 1, 640, 480, 1, 1, 1, 0, 0},
        {"portrait picture", 480, 640, 1, 640, 480, 1, 1, 640.0 / 480, 0, 186},
        {"ratio within 0.01 is 1", 720, 576, 1.005, 720, 576, 1.0, 1, 1, 0, 0},
        {"anamorphic picture", 720, 576, 1.4568, 1024, 576, 1, 1.4568, 1, 12, 0},
        {"wide pixels in the movie", 1920, 1080, 1, 720, 576, 16.0 / 15, 15.0 / 16, 576.0 / 1080, 120, 0},
    };
    for (const Case& c : cases) {
        const MovieFrameFit fit = movieFrameFit(Rect(0, 0, c.w, c.h), c.a, c.W, c.H, c.P);
        // Each case must be valid before its fields are compared, and the crop is always exactly
        // the frame size.
        ASSERT_TRUE(fit.valid) << c.name;
        EXPECT_DOUBLE_EQ(fit.aspectFactor, c.aspect) << c.name;
        EXPECT_NEAR(fit.scale, c.scale, 1e-12) << c.name;
        EXPECT_EQ(fit.crop.x(), c.cropX) << c.name;
        EXPECT_EQ(fit.crop.y(), c.cropY) << c.name;
        EXPECT_EQ(fit.crop.width(), double(c.W)) << c.name;
        EXPECT_EQ(fit.crop.height(), double(c.H)) << c.name;
        // The scaled picture covers the frame.
        EXPECT_GE(fit.scaledExtent.height() + 1e-9, double(c.H)) << c.name;
        // Width is allowed up to one pixel short of the frame, while height must reach it to
        // within 1e-9.
        EXPECT_GE(fit.scaledExtent.width() + 1.0, double(c.W)) << c.name;
    }
    // An empty picture, a zero frame width or a zero picture pixel aspect ratio each give an
    // invalid fit.
    EXPECT_FALSE(movieFrameFit(Rect(), 1, 640, 480, 1).valid);
    EXPECT_FALSE(movieFrameFit(Rect(0, 0, 10, 10), 1, 0, 480, 1).valid);
    EXPECT_FALSE(movieFrameFit(Rect(0, 0, 10, 10), 0, 640, 480, 1).valid);
}

TEST(MovieFrameFit, FittedPictureIsTheCentredWindow) {
    // Left half red, right half blue, with a green band in the middle columns 600..679.
    const Bitmap camera = makeBitmap(1280, 720, PixelLayout::BGRA, [](int x, int) {
        if (x >= 600 && x < 680)
            return Rgba8{0, 255, 0, 255};
        return x < 640 ? Rgba8{255, 0, 0, 255} : Rgba8{0, 0, 255, 255};
    });
    // The camera picture is fitted with square pixels on both sides into 640×480, so only scale
    // and a horizontal crop apply.
    const Image fitted = fitToMovieFrame(Image::fromBitmap(camera.clone()), 1.0, 640, 480, 1.0);
    const Bitmap out = renderRgba(fitted);
    ASSERT_EQ(out.width(), 640);
    ASSERT_EQ(out.height(), 480);
    // Scale 2/3 puts the band at 400..453.3 of the 853-wide picture, 294..347 after the crop at 106.
    EXPECT_EQ(out.pixel(320, 240), (Rgba8{0, 255, 0, 255}));
    EXPECT_EQ(out.pixel(10, 10), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(out.pixel(630, 470), (Rgba8{0, 0, 255, 255}));
    // Opaque corners show that the crop lies wholly inside the scaled picture.
    EXPECT_EQ(out.pixel(0, 0).a, 255) << "no transparent border";
    EXPECT_EQ(out.pixel(639, 479).a, 255);
    saveArtifact(out, "movie-frame-fit.png");
    // A null image in gives a null image out.
    EXPECT_TRUE(fitToMovieFrame(Image(), 1, 640, 480, 1).isNull());
}
