// The recipe model: immutable nodes a second evaluator can walk.
#include "ImageFilters.h"
#include "ImagingTestSupport.h"
#include "Node.h"
#include "TiltShiftRecipe.h"

#include <gtest/gtest.h>

#include <set>

using namespace imaging;

namespace {
// An 8×6 picture, with the BGRA layout used throughout these recipe tests.
Image picture() { return Image::fromBitmap(Bitmap(8, 6, PixelLayout::BGRA)); }
} // namespace

TEST(Recipe, NodesExposeKindParametersAndInputs) {
    const Image source = picture();
    // The gamma step is the picture being keyed, and the untouched source is the original whose
    // colours decide the key.
    const Image keyed = chromaKey(gammaAdjust(source, 0.5), source, {0.1f, 0.2f, 0.3f, 1}, 0.4, 0.05);
    const Node* key = keyed.node();
    ASSERT_EQ(key->kind(), NodeKind::ChromaKey);
    ASSERT_EQ(key->inputs().size(), 2u);
    EXPECT_EQ(key->inputs()[0].node()->kind(), NodeKind::Gamma);
    EXPECT_EQ(key->inputs()[0].node()->as<params::Gamma>().power, 0.5);
    EXPECT_TRUE(key->inputs()[1].isSameRecipe(source)) << "the original is shared, not copied";
    EXPECT_EQ(key->as<params::ChromaKey>().range, 0.4);
    EXPECT_EQ(key->as<params::ChromaKey>().key, (Color{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_STREQ(nodeKindName(key->kind()), "chroma key");
    EXPECT_EQ(source.node()->as<params::Source>().bitmap->width(), 8);

    // Every kind of the tilt-shift recipe is reachable by walking inputs.
    std::set<NodeKind> kinds;
    // The walk goes through the inputs depth first and may revisit a shared node; the set keeps
    // each kind once.
    std::function<void(const Image&)> walk = [&](const Image& i) {
        kinds.insert(i.node()->kind());
        for (const Image& in : i.node()->inputs())
            walk(in);
    };
    // (At 1920 pixels wide the blur radii are 8 and 16; tiny pictures would blur by nothing.)
    const Image wide = Image::fromBitmap(Bitmap(1920, 2, PixelLayout::BGRA));
    walk(tiltShift(wide.transformed(AffineTransform::translation(1, 1)), TiltShiftSettings{1.2, 0, 1.1}));
    // The move to the origin undoes the translation: the two transforms fold into none.
    EXPECT_EQ(kinds,
              (std::set<NodeKind>{NodeKind::Source, NodeKind::ColorControls, NodeKind::UnsharpMask, NodeKind::Clamp,
                                  NodeKind::DiscBlur, NodeKind::Crop, NodeKind::FakeMiniature}));
}

TEST(Recipe, ParametersAreCapturedWhenTheNodeIsMade) {
    params::ColorMatrix m = colorCorrectionMatrix(1.5, 1, 1, 1);
    // colorMatrix copies the matrix into the node, so a later change to m has no effect on it.
    const Image corrected = colorMatrix(picture(), m);
    m.red.x = 9; // a later slider move
    EXPECT_FLOAT_EQ(corrected.node()->as<params::ColorMatrix>().red.x, 1.5f);
}

TEST(Recipe, ExtentsPerNode) {
    const Image p = picture(); // (0, 0, 8, 6)
    struct Case {
        const char* name;
        Image image;
        Rect extent;
    };
    // Notes on the extents: the crop is clipped to the picture, (2, 2, 10, 1) ∩ (0, 0, 8, 6) = (2,
    // 2, 6, 1). The disc blur grows the picture by its radius of 3 on every side, giving 8 + 6 by
    // 6 + 6.
    const Case cases[] = {
        {"source", p, Rect(0, 0, 8, 6)},
        {"moved", p.transformed(AffineTransform::translation(-2, 3)), Rect(-2, 3, 8, 6)},
        {"scaled", p.transformed(AffineTransform::scale(0.5, 2)), Rect(0, 0, 4, 12)},
        {"origin unified", p.transformed(AffineTransform::translation(5, 7)).withOriginAtZero(), Rect(0, 0, 8, 6)},
        {"crop", p.cropped(Rect(2, 2, 10, 1)), Rect(2, 2, 6, 1)},
        {"colour", gammaAdjust(p, 2), Rect(0, 0, 8, 6)},
        {"disc", discBlur(p, 3), Rect(-3, -3, 14, 12)},
        {"unsharp", unsharpMask(p, 2, 0.5), Rect(0, 0, 8, 6)},
        {"lanczos", lanczosScale(p, 0.5, 2), Rect(0, 0, 8, 3)},
        {"key", chromaKey(p, p, {}, 0.1, 0.1), Rect(0, 0, 8, 6)},
        {"translate and scale", translateAndScale(p, 3, 0, 2, 1), Rect(0, 0, 8, 6)},
        {"miniature", fakeMiniature(p.transformed(AffineTransform::translation(0.5, 1)), p, p, {}, {1, 1}, 1),
         Rect(0, 1, 8, 6)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.image.extent(), c.extent) << c.name;
    // Clamping to the extent repeats the edge pixels without end, so the extent becomes infinite.
    EXPECT_TRUE(p.clampedToExtent().extent().isInfinite());
}

TEST(Recipe, NullInputsGiveNullImagesAndPropertiesTravelWithTheHandle) {
    const Image none;
    // A null input gives a null result from filters, transforms and both factory functions.
    EXPECT_TRUE(gammaAdjust(none, 2).isNull());
    EXPECT_TRUE(none.transformed(AffineTransform::scale(2, 2)).isNull());
    EXPECT_TRUE(discBlur(none, 4).isNull());
    EXPECT_TRUE(Image::fromQImage(QImage()).isNull());
    EXPECT_TRUE(Image::fromBitmap(Bitmap()).isNull());

    const Image tagged = picture().withProperties({{"Orientation", 3}});
    EXPECT_EQ(tagged.properties().value("Orientation").toInt(), 3);
    // Properties belong to the handle they were set on and are not carried into a filtered result.
    EXPECT_TRUE(gammaAdjust(tagged, 2).properties().isEmpty()) << "a filtered picture is a new picture";
    const QVariant boxed = QVariant::fromValue(tagged);
    // The image is stored in a QVariant and taken back out, and it still points at the same
    // recipe.
    EXPECT_TRUE(boxed.value<Image>().isSameRecipe(tagged));
}

TEST(Recipe, DecodedPicturesKeepTheirColours) {
    // An RGB888 picture with no alpha must come through with its channel order kept and full
    // opacity.
    QImage decoded(2, 1, QImage::Format_RGB888);
    decoded.setPixel(0, 0, qRgb(10, 20, 30));
    decoded.setPixel(1, 0, qRgb(200, 100, 0));
    const Bitmap out = imaging::testing::renderRgba(Image::fromQImage(decoded));
    EXPECT_EQ(out.pixel(0, 0), (Rgba8{10, 20, 30, 255}));
    EXPECT_EQ(out.pixel(1, 0), (Rgba8{200, 100, 0, 255}));
}
