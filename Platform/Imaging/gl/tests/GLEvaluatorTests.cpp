// The GLSL evaluator against the CPU evaluator (the reference), node by node on a 64×48 random
// picture, then whole chains, regions, layouts and the failures a caller can meet.
#include "CpuEvaluator.h"
#include "Framebuffer.h"
#include "GLError.h"
#include "GLEvaluator.h"
#include "GLTestContext.h"
#include "ImageFilters.h"
#include "ImagingTestSupport.h"
#include "MovieFrameFit.h"
#include "TiltShiftRecipe.h"

#include <gtest/gtest.h>

#include <QOpenGLContext>

#include <cmath>
#include <functional>
#include <sstream>
#include <thread>

using namespace imaging;
using namespace imaging::testing;
using platform::gl::testing::GLEachContextTest;
using platform::gl::testing::GLTest;

namespace {

constexpr int W = 64;
constexpr int H = 48;

Image fixture(PixelLayout layout = PixelLayout::BGRA, std::uint32_t seed = 1, bool opaque = false) {
    return Image::fromBitmap(noiseBitmap(W, H, layout, seed, opaque));
}

// Largest difference of any byte, where the two bitmaps hold the same layout.
struct Difference {
    int worst = 0;
    int x = -1;
    int y = -1;
    Rgba8 a;
    Rgba8 b;
};

// Walks a's width and height only, so b must be at least as large; matchesCpu checks the sizes
// first. The strict > keeps the first pixel reaching the largest difference. Two equal bitmaps
// give worst 0 at (-1, -1). For example, p = (10, 20, 30, 255) and q = (12, 17, 30, 250) differ by
// 2, 3, 0 and 5, so worst is 5.
Difference byteDifference(const Bitmap& a, const Bitmap& b) {
    Difference d;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const Rgba8 p = a.pixel(x, y);
            const Rgba8 q = b.pixel(x, y);
            const int worst =
                std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b), std::abs(p.a - q.a)});
            if (worst > d.worst) {
                d = Difference{worst, x, y, p, q};
            }
        }
    }
    return d;
}

// Each channel is cast to int so that it prints as a number in the failure message.
std::string describe(const Rgba8& p) {
    std::ostringstream out;
    out << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
    return out.str();
}

// The GL rendering of region within tolerance of the CPU's, in the given layout.
::testing::AssertionResult matchesCpu(GLEvaluator& gl, const Image& recipe, const IntRect& region, PixelLayout layout,
                                      int tolerance) {
    // The CPU reference is rendered first, on the same region and in the same layout. A null GL
    // bitmap is reported with the error's text instead of being compared.
    const Bitmap expected = CpuEvaluator().render(recipe, region, layout);
    platform::Error error;
    const Bitmap actual = gl.render(recipe, region, layout, &error);
    if (actual.isNull()) {
        return ::testing::AssertionFailure() << "GL render failed: " << error.localizedDescription().toStdString();
    }
    // The size check comes before byteDifference because that loop indexes b by a's size.
    if (actual.width() != expected.width() || actual.height() != expected.height()) {
        return ::testing::AssertionFailure() << "size differs";
    }
    const Difference d = byteDifference(actual, expected);
    // A worst difference equal to the tolerance still passes. The success message carries the
    // worst difference into gtest's output.
    if (d.worst > tolerance) {
        return ::testing::AssertionFailure()
               << layoutName(layout) << ": pixel (" << d.x << ", " << d.y << ") is " << describe(d.a) << " on GL, "
               << describe(d.b) << " on the CPU (±" << tolerance << ")";
    }
    return ::testing::AssertionSuccess() << "worst " << d.worst;
}

// The recipe is a function, so each Image is built only when a test calls it. The region defaults
// to the whole fixture. Cases that move, grow or blur the picture give a wider region so that
// their edges are compared too.
struct NodeCase {
    const char* name;
    std::function<Image()> recipe;
    int tolerance; // in 8-bit steps of premultiplied colour
    IntRect region{0, 0, W, H};
};

// Degrees become radians. The chain moves (cx, cy) to the origin, turns the picture, then moves it
// back. rotation(20, 32, 24) therefore turns about the fixture's centre, (W/2, H/2).
AffineTransform rotation(double degrees, double cx, double cy) {
    const double r = degrees * M_PI / 180.0;
    const AffineTransform turn{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
    return AffineTransform::translation(-cx, -cy).then(turn).then(AffineTransform::translation(cx, cy));
}

const std::vector<NodeCase>& nodeCases() {
    // The list is static, so it is built once and shared by every test that reads it. In the
    // regions, the move by (3, -2) puts the picture at x 3..67 and y -2..46; {-2, -4, 70, 54}
    // covers that with a margin. The enlargement's 102×62 is 64×1.6 and 48×1.3 rounded down. The
    // Lanczos enlargement's 109×82 is 64×48 times 1.7, rounded up.
    static const std::vector<NodeCase> cases = {
        {"source, straight B,G,R,A", [] { return fixture(PixelLayout::BGRA); }, 1},
        {"source, premultiplied A,R,G,B", [] { return fixture(PixelLayout::ARGBPremultiplied); }, 1},
        {"checkerboard",
         [] {
             // The centre is fractional and negative and both colours are translucent, so the
             // squares fall off the pixel grid and edge pixels blend.
             params::Checkerboard board;
             board.center = {3.5, -2.25};
             board.width = 7;
             board.color0 = {0.9f, 0.2f, 0.1f, 0.8f};
             board.color1 = {0.1f, 0.3f, 0.7f, 0.4f};
             return checkerboard(board);
         },
         1},
        {"affine: whole-pixel move", [] { return fixture().transformed(AffineTransform::translation(3, -2)); }, 1,
         IntRect{-2, -4, W + 6, H + 6}},
        {"affine: mirror image",
         [] { return fixture().transformed(AffineTransform::scale(-1, 1).then(AffineTransform::translation(W, 0))); },
         1},
        {"affine: shrink with a fractional offset",
         [] {
             return fixture().transformed(
                 AffineTransform::scale(0.7, 0.55).then(AffineTransform::translation(0.3, 1.6)));
         },
         1},
        {"affine: enlarge", [] { return fixture().transformed(AffineTransform::scale(1.6, 1.3)); }, 1,
         IntRect{0, 0, 102, 62}},
        {"affine: rotation", [] { return fixture().transformed(rotation(20, 32, 24)); }, 1, IntRect{-10, -14, 84, 76}},
        {"crop", [] { return fixture().cropped(Rect(5.3, 4.7, 30, 20)); }, 1},
        {"clamp", [] { return fixture().clampedToExtent(); }, 1, IntRect{-7, -5, W + 15, H + 11}},
        {"Lanczos scale with aspect ratio", [] { return lanczosScale(fixture(), 0.6, 1.2); }, 1},
        {"Lanczos enlargement", [] { return lanczosScale(fixture(), 1.7, 1.0); }, 1, IntRect{0, 0, 109, 82}},
        {"colour matrix (colour correction)",
         [] { return colorMatrix(fixture(), colorCorrectionMatrix(1.1, 0.9, 1.05, 1.3)); }, 1},
        {"colour matrix with alpha row and bias",
         [] {
             // Only the red and alpha rows and the bias are set; the green and blue rows keep the
             // defaults of params::ColorMatrix.
             params::ColorMatrix m;
             m.red = {0.5f, 0.3f, 0.1f, 0.2f};
             m.alpha = {0.1f, 0.0f, 0.0f, 0.8f};
             m.bias = {0.05f, -0.1f, 0.2f, 0.1f};
             return colorMatrix(fixture(), m);
         },
         1},
        {"gamma 0.6", [] { return gammaAdjust(fixture(), 0.6); }, 1},
        {"gamma 2.2", [] { return gammaAdjust(fixture(), 2.2); }, 1},
        {"colour controls", [] { return colorControls(fixture(), 1.4, 0.1, 1.2); }, 1},
        {"unsharp mask", [] { return unsharpMask(fixture(), 2.5, 0.8); }, 2},
        {"disc blur 3.5", [] { return discBlur(fixture(), 3.5); }, 2, IntRect{-4, -4, W + 8, H + 8}},
        {"disc blur 8 of a clamped picture",
         [] { return discBlur(fixture().clampedToExtent(), 8).cropped(Rect(0, 0, W, H)); }, 2},
        {"disc blur wider than the picture", [] { return discBlur(fixture(), 130.5); }, 2,
         IntRect{-8, -8, W + 16, H + 16}},
        {"rotation of a clamped, shrunk picture",
         [] {
             // The clamp gives an unbounded extent, the Lanczos step halves the width to 32, and
             // the rotation of 45 degrees turns about (16, 12). The final crop bounds the result
             // to the 32×24 region that is compared.
             return lanczosScale(fixture().clampedToExtent(), 0.5, 1.0)
                 .transformed(rotation(45, 16, 12))
                 .cropped(Rect(0, 0, 32, 24));
         },
         1, IntRect{0, 0, 32, 24}},
        {"chroma key on another picture",
         [] {
             // The second picture is a different layout and seed, so the result shows which of the
             // two pictures each pixel takes.
             return chromaKey(fixture(), fixture(PixelLayout::RGBA, 5), {0.6f, 0.4f, 0.5f, 1}, 0.35, 0.2);
         },
         1},
        {"chroma key on itself without feather",
         [] {
             // A null Image is passed as the second picture, and a feather of 0 makes the key's
             // edge hard.
             return chromaKey(fixture(), Image(), {0.5f, 0.5f, 0.5f, 1}, 0.4, 0.0);
         },
         1},
        {"fake miniature",
         [] {
             const Image sharp = fixture();
             // Both blurs start from the same sharp picture, so a single source feeds three
             // branches of one recipe.
             return fakeMiniature(sharp, discBlur(sharp, 2), discBlur(sharp, 4), {0.1, 0.3}, {0.9, 0.6}, 1.2);
         },
         2},
        {"fake miniature with one focus point",
         [] {
             const Image sharp = fixture();
             // Both focus points are equal, the degenerate band the name refers to.
             return fakeMiniature(sharp, discBlur(sharp, 2), discBlur(sharp, 4), {0.5, 0.5}, {0.5, 0.5}, 1.0);
         },
         1},
        {"translate and scale", [] { return translateAndScale(fixture(), 2.5, -1.5, 0.8, 1.1); }, 1},
        {"source over", [] { return fixture(PixelLayout::BGRA, 2).composited(fixture(PixelLayout::RGBA, 3)); }, 1},
    };
    return cases;
}

class GLEvaluatorTest : public GLTest {};

// Every node against the processor, in premultiplied colour (whose bytes do not magnify the
// small differences of nearly transparent pixels, as straight colour does).
TEST_F(GLEvaluatorTest, EveryNodeMatchesTheProcessor) {
    // One evaluator serves every case in turn, so each render runs after the earlier ones on the
    // same evaluator.
    GLEvaluator gl;
    for (const NodeCase& c : nodeCases()) {
        const Image recipe = c.recipe();
        // A null recipe stops the test, since there would be nothing to render or compare.
        ASSERT_FALSE(recipe.isNull()) << c.name;
        EXPECT_TRUE(matchesCpu(gl, recipe, c.region, PixelLayout::RGBAPremultiplied, c.tolerance)) << c.name;
    }
}

// On an opaque picture the straight bytes agree as closely.
TEST_F(GLEvaluatorTest, OpaquePicturesMatchInStraightColour) {
    GLEvaluator gl;
    // Seed 9 is made fully opaque. With alpha at 255, straight bytes need no division by a small
    // alpha, so tolerance 1 holds in ARGB.
    const Image opaque = fixture(PixelLayout::BGRA, 9, true);
    const std::pair<const char*, Image> cases[] = {
        {"colour matrix", colorMatrix(opaque, colorCorrectionMatrix(0.9, 1.2, 1.0, 0.7))},
        {"gamma", gammaAdjust(opaque, 0.8)},
        {"colour controls", colorControls(opaque, 0.5, -0.05, 1.3)},
        {"Lanczos", lanczosScale(opaque, 0.75, 1.0)},
        {"rotation", opaque.transformed(rotation(-33, 20, 30))},
    };
    for (const auto& [name, recipe] : cases) {
        EXPECT_TRUE(matchesCpu(gl, recipe, IntRect{0, 0, W, H}, PixelLayout::ARGB, 1)) << name;
    }
}

// The chains the program runs on every frame: capture (fit to the movie frame, colour
// correction, gamma, key on the unfiltered frame) and tilt-shift.
class GLEvaluatorChainTest : public GLEachContextTest {};

// The fixture is parameterised by context kind, so both chains are checked in each kind of context
// that allContextKinds yields.
TEST_P(GLEvaluatorChainTest, CaptureAndTiltShiftChainsMatchTheProcessor) {
    GLEvaluator gl;
    // The camera picture is 96×72, larger than the 64×48 frame it is fitted to, so the fit shrinks
    // it.
    const Image camera = Image::fromBitmap(noiseBitmap(96, 72, PixelLayout::BGRA, 21, true));
    const Image frame = fitToMovieFrame(camera, 1.0, W, H, 1.0);
    const Image filtered = gammaAdjust(colorMatrix(frame, colorCorrectionMatrix(1.1, 0.95, 0.9, 1.2)), 0.8);
    // The key thresholds are written as 8-bit steps over 255. The filtered frame is keyed, with
    // the unfiltered frame passed as the second picture.
    const Image capture = chromaKey(filtered, frame, {0.16f, 0.35f, 0.12f, 1}, 150 / 255.0, 30 / 255.0);
    EXPECT_TRUE(matchesCpu(gl, capture, IntRect{0, 0, W, H}, PixelLayout::ARGBPremultiplied, 1));

    TiltShiftSettings settings;
    settings.saturation = 1.4;
    settings.contrast = 1.1;
    settings.vector0 = {0.2, 0.35};
    settings.vector1 = {0.8, 0.55};
    settings.blurDistance = 1.2;
    settings.blurFactor = 200.0f; // radii of a full-HD frame on this small one
    settings.sharpenRadiusFactor = 60.0f;
    const Image tilted = tiltShift(camera, settings);
    // The tilt-shift chain stacks blurs and sharpening on the full 96×72 camera picture, hence the
    // wider tolerance of 3.
    EXPECT_TRUE(matchesCpu(gl, tilted, IntRect{0, 0, 96, 72}, PixelLayout::ARGB, 3));
}

// contextKindParamName gives each instance a readable name after its context kind.
INSTANTIATE_TEST_SUITE_P(Contexts, GLEvaluatorChainTest, platform::gl::testing::allContextKinds(),
                         platform::gl::testing::contextKindParamName);

// A region is a cut of the whole, and every output layout holds the same picture.
TEST_F(GLEvaluatorTest, RegionsAndLayouts) {
    GLEvaluator gl;
    // The clamp gives the blur pixels to read past the edges. The crop then bounds the result back
    // to the 64×48 picture.
    const Image recipe = colorControls(discBlur(fixture().clampedToExtent(), 3), 1.2, 0, 1).cropped(Rect(0, 0, W, H));
    // The regions are an inner cut, the first pixel, the last pixel (63, 47), a square overlapping
    // the top-left corner, and a square wholly outside the 64×48 extent.
    for (const IntRect& r : {IntRect{10, 5, 30, 20}, IntRect{0, 0, 1, 1}, IntRect{63, 47, 1, 1},
                             IntRect{-5, -5, 20, 20}, IntRect{100, 100, 4, 4}}) {
        EXPECT_TRUE(matchesCpu(gl, recipe, r, PixelLayout::RGBAPremultiplied, 2))
            << "region " << r.x << "," << r.y << " " << r.width << "×" << r.height;
    }
    // Opaque, so that straight bytes compare as closely as premultiplied ones.
    const Image opaque = colorControls(discBlur(fixture(PixelLayout::BGRA, 8, true).clampedToExtent(), 3), 1.2, 0, 1)
                             .cropped(Rect(0, 0, W, H));
    // All six layouts, straight and premultiplied, must agree with the CPU within 2 on the opaque
    // picture.
    for (PixelLayout layout : {PixelLayout::ARGB, PixelLayout::ARGBPremultiplied, PixelLayout::BGRA,
                               PixelLayout::BGRAPremultiplied, PixelLayout::RGBA, PixelLayout::RGBAPremultiplied}) {
        EXPECT_TRUE(matchesCpu(gl, opaque, IntRect{0, 0, W, H}, layout, 2)) << layoutName(layout);
    }
}

// A picture drawn later at the address of a dropped one is uploaded anew, not mistaken for
// the old one.
TEST_F(GLEvaluatorTest, NewPicturesAreNeverMistakenForOldOnes) {
    GLEvaluator gl;
    // Each picture is dropped at the end of its iteration, so a later one may be allocated at the
    // same address. Agreement with the CPU for every seed shows that no stale texture was drawn;
    // GLEvaluatorResources::CachedSource keeps both a weak_ptr and the address for this.
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        const Image picture = fixture(PixelLayout::BGRA, seed);
        EXPECT_TRUE(matchesCpu(gl, gammaAdjust(picture, 1.5), IntRect{0, 0, W, H}, PixelLayout::RGBAPremultiplied, 1))
            << "seed " << seed;
    }
}

// Drawing without a read-back: the framebuffer holds the region top row first, premultiplied
// as asked.
TEST_F(GLEvaluatorTest, RendersIntoAFramebuffer) {
    GLEvaluator gl;
    const Image recipe = unsharpMask(fixture(), 1.5, 0.5);
    // The target is a W×H framebuffer. The render writes premultiplied colour into it, and the
    // test reads it back in a premultiplied layout to compare with the CPU.
    platform::gl::Framebuffer target = platform::gl::Framebuffer::create(QSize(W, H));
    ASSERT_TRUE(gl.render(recipe, IntRect{0, 0, W, H}, target, /*premultiplied=*/true));
    EXPECT_TRUE(target.contentsPremultiplied());
    const Bitmap read = target.read(PixelLayout::BGRAPremultiplied);
    const Bitmap expected = CpuEvaluator().render(recipe, IntRect{0, 0, W, H}, PixelLayout::BGRAPremultiplied);
    EXPECT_LE(byteDifference(read, expected).worst, 2);
}

// Twenty pictures layered in one recipe: more than one pass can read at once, so the layers
// are split over several passes, with the same result.
TEST_F(GLEvaluatorTest, ManyLayersSplitOverPasses) {
    GLEvaluator gl;
    // The base is opaque with seed 100. Layer i is a 20×16 cut at (3i, 2i), so later layers run
    // past the right and bottom edges (the last starts at (57, 38)). Its gamma rises from 1.0 to
    // 1.95, and each layer is composited with the stack built so far.
    Image layers = fixture(PixelLayout::RGBA, 100, true);
    for (std::uint32_t i = 0; i < 20; ++i) {
        const Image layer = fixture(PixelLayout::BGRA, 200 + i).cropped(Rect(i * 3, i * 2, 20, 16));
        layers = gammaAdjust(layer, 1.0 + 0.05 * i).composited(layers);
    }
    EXPECT_TRUE(matchesCpu(gl, layers, IntRect{0, 0, W, H}, PixelLayout::RGBAPremultiplied, 1));
}

// A picture cut to less than a pixel has no pixel to resample: enlarged, it is transparent.
TEST_F(GLEvaluatorTest, PicturesWithoutWholePixelsResampleToNothing) {
    GLEvaluator gl;
    // The crop spans 0.1 to 0.4 on each axis and holds no whole pixel.
    const Image sliver = fixture(PixelLayout::BGRA, 1, true).cropped(Rect(0.1, 0.1, 0.3, 0.3));
    for (const Image& enlarged :
         {lanczosScale(sliver, 10, 1), sliver.transformed(AffineTransform::scale(10.5, 10.5))}) {
        // The enlarged extent must still cover whole pixels; otherwise the render would be refused
        // as empty instead of testing the resampling.
        ASSERT_FALSE(enlarged.extent().integral().isEmpty());
        platform::Error error;
        const Bitmap out = gl.render(enlarged, IntRect{0, 0, 5, 5}, PixelLayout::RGBA, &error);
        ASSERT_FALSE(out.isNull()) << error.localizedDescription().toStdString();
        // Both enlargements must equal a freshly constructed 5×5 RGBA bitmap.
        EXPECT_TRUE(out.samePixels(Bitmap(5, 5, PixelLayout::RGBA)));
    }
}

TEST_F(GLEvaluatorTest, RefusesWhatItCannotRender) {
    // The refusals are a null image, a zero-width region, an unbounded image rendered without a
    // region, a bitmap of the wrong size, and a half-float framebuffer target. One error object is
    // reused, and only the first code is checked.
    GLEvaluator gl;
    platform::Error error;
    EXPECT_TRUE(gl.render(Image(), IntRect{0, 0, 4, 4}, PixelLayout::ARGB, &error).isNull());
    EXPECT_EQ(error.code(), platform::gl::BadArgumentError);
    EXPECT_TRUE(gl.render(fixture(), IntRect{0, 0, 0, 4}, PixelLayout::ARGB, &error).isNull());
    EXPECT_TRUE(gl.render(checkerboard(params::Checkerboard{}), PixelLayout::ARGB, &error).isNull())
        << "an image without bounds has no whole extent to render";
    Bitmap wrongSize(3, 3, PixelLayout::ARGB);
    EXPECT_FALSE(gl.render(fixture(), IntRect{0, 0, W, H}, wrongSize, &error));
    platform::gl::Framebuffer floatTarget =
        platform::gl::Framebuffer::create(QSize(W, H), platform::gl::TextureFormat::Rgba16F);
    EXPECT_FALSE(gl.render(fixture(), IntRect{0, 0, W, H}, floatTarget, true, &error));

    // Without a context on the calling thread.
    std::thread([&] {
        // The new thread has no current context, so the evaluator created there must report
        // NoContextError.
        platform::Error threadError;
        GLEvaluator elsewhere;
        EXPECT_TRUE(elsewhere.render(fixture(), IntRect{0, 0, W, H}, PixelLayout::ARGB, &threadError).isNull());
        EXPECT_EQ(threadError.code(), platform::gl::NoContextError);
    }).join();
    // None of the refused calls may leave an OpenGL error pending on the test's context.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// An evaluator stays with its context: in another one it refuses instead of using names that
// mean something else there.
TEST(GLEvaluatorContexts, StaysWithItsOwnContext) {
    // Any current Qt context is released so that only the contexts this test makes are in play.
    if (QOpenGLContext* qt = QOpenGLContext::currentContext()) {
        qt->doneCurrent();
    }
    QString why;
    // The test fails rather than skips when no context can be made.
    auto first = platform::gl::testing::GLTestContext::make(platform::gl::testing::ContextKind::EglSurfaceless, &why);
    if (!first) {
        FAIL() << "no OpenGL context (scripts/install-deps installs Mesa): " << why.toStdString();
    }
    GLEvaluator gl;
    // This first render ties the evaluator to the first context, as GLEvaluatorResources::prepare
    // describes.
    ASSERT_FALSE(gl.render(fixture(), IntRect{0, 0, W, H}, PixelLayout::ARGB).isNull());
    auto second = platform::gl::testing::GLTestContext::make(platform::gl::testing::ContextKind::EglSurfaceless, &why);
    ASSERT_NE(second, nullptr);
    platform::Error error;
    // With the second context made, the render must be refused with BadArgumentError rather than
    // use the first context's object names.
    EXPECT_TRUE(gl.render(fixture(), IntRect{0, 0, W, H}, PixelLayout::ARGB, &error).isNull());
    EXPECT_EQ(error.code(), platform::gl::BadArgumentError);
    // Making the first context current again must let the same evaluator render, showing the
    // refusal left it usable.
    ASSERT_TRUE(first->makeCurrent());
    EXPECT_FALSE(gl.render(fixture(), IntRect{0, 0, W, H}, PixelLayout::ARGB).isNull());
}

} // namespace
