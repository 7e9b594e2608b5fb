// The plan both evaluators render from: each node once, and the pixels every step must make.
#include "ImageFilters.h"
#include "RecipePlan.h"

#include <gtest/gtest.h>

#include <ostream>

namespace imaging {
void PrintTo(const IntRect& r, std::ostream* os) {
    *os << "{" << r.x << ", " << r.y << ", " << r.width << "×" << r.height << "}";
}
} // namespace imaging

using namespace imaging;

namespace {

Image picture(int width, int height) { return Image::fromBitmap(Bitmap(width, height, PixelLayout::BGRA)); }

const RecipeStep& stepOf(const RecipePlan& plan, const Image& image) {
    for (const RecipeStep& s : plan.steps())
        if (s.node == image.node())
            return s;
    ADD_FAILURE() << "the image is not a step of the plan";
    return plan.steps().front();
}

} // namespace

TEST(RecipePlan, AStepReadTwiceIsPlannedOnceForWhatBothConsumersRead) {
    const Image source = picture(40, 30);
    const Image darker = gammaAdjust(source, 2);
    const Image shifted = source.transformed(AffineTransform::translation(-5, 0));
    const Image root = darker.composited(shifted);
    const RecipePlan plan(root, {0, 0, 20, 10});

    ASSERT_EQ(plan.steps().size(), 4u);
    EXPECT_EQ(plan.steps()[std::size_t(plan.root())].node, root.node()) << "the root comes last";
    for (int i = 0; i < int(plan.steps().size()); ++i)
        for (int in : plan.steps()[std::size_t(i)].inputs)
            EXPECT_LT(in, i) << "inputs come before their consumers";
    EXPECT_EQ(stepOf(plan, source).consumers, 2);
    EXPECT_EQ(stepOf(plan, root).consumers, 0);
    // The colour step reads the region, the move the region five pixels to the right.
    EXPECT_EQ(stepOf(plan, darker).demand, (IntRect{0, 0, 20, 10}));
    EXPECT_EQ(stepOf(plan, shifted).demand, (IntRect{0, 0, 20, 10}));
    EXPECT_EQ(stepOf(plan, source).demand, (IntRect{0, 0, 25, 10}));
}

TEST(RecipePlan, DemandFollowsATransformChainAndStopsAtThePicture) {
    // A picture moved by whole pixels, blurred over a disc of radius 3: the blur reads three
    // pixels around what is asked of it, the move passes that on shifted.
    const Image source = picture(100, 80);
    const Image moved = source.transformed(AffineTransform::translation(10, 20));
    const Image blurred = discBlur(moved, 3);

    const RecipePlan inside(blurred, {30, 30, 10, 10});
    EXPECT_EQ(stepOf(inside, blurred).demand, (IntRect{30, 30, 10, 10}));
    EXPECT_EQ(stepOf(inside, moved).demand, (IntRect{27, 27, 16, 16}));
    EXPECT_EQ(stepOf(inside, source).demand, (IntRect{17, 7, 16, 16}));
    EXPECT_EQ(stepOf(inside, blurred).discHalfWidths, (std::vector<int>{0, 2, 2, 3, 2, 2, 0}));

    // At the picture's corner only pixels the picture has are asked of it.
    const RecipePlan corner(blurred, {5, 15, 10, 10});
    EXPECT_EQ(stepOf(corner, moved).demand, (IntRect{10, 20, 8, 8}));
    EXPECT_EQ(stepOf(corner, source).demand, (IntRect{0, 0, 8, 8}));

    // Beyond the blurred picture nothing is asked of any step.
    const RecipePlan outside(blurred, {500, 500, 10, 10});
    for (const RecipeStep& s : outside.steps())
        EXPECT_TRUE(s.demand.isEmpty()) << nodeKindName(s.kind);
}

TEST(RecipePlan, ResamplingsReadTheReachOfTheirFilters) {
    const Image source = picture(100, 80);
    const Image half = lanczosScale(source, 0.5, 1);
    const RecipePlan plan(half, {10, 10, 5, 5});
    const RecipeStep& scale = stepOf(plan, half);
    ASSERT_TRUE(scale.fx && scale.fy);
    EXPECT_EQ(scale.fx->outputStart(), 10);
    EXPECT_EQ(scale.fx->outputCount(), 5);
    // The source pixels under the output (20…29) and the filter's lobes either side, not the
    // whole picture.
    const IntRect d = stepOf(plan, source).demand;
    EXPECT_EQ(d, (IntRect{scale.fx->inputFirst(), scale.fy->inputFirst(), scale.fx->inputEnd() - scale.fx->inputFirst(),
                          scale.fy->inputEnd() - scale.fy->inputFirst()}));
    EXPECT_LT(d.x, 20);
    EXPECT_GT(d.maxX(), 30);
    EXPECT_LT(d.width, 30);

    // A rotation samples bilinearly: one pixel more than its mapped box on each side, within
    // the picture.
    const AffineTransform quarter{0, 1, -1, 0, 80, 0};
    const Image turned = source.transformed(AffineTransform::scale(1.5, 1.5).then(quarter));
    const RecipePlan turnedPlan(turned, turned.extent().integral());
    EXPECT_TRUE(stepOf(turnedPlan, turned).bilinearAffine);
    EXPECT_EQ(stepOf(turnedPlan, source).demand, (IntRect{0, 0, 100, 80}));
}

TEST(RecipePlan, StepsAreSortedIntoCheapViewsAndFilters) {
    // Cheap views are computed again wherever they are read; filters sum neighbourhoods and
    // are computed as a whole; the rest (colour steps, rotations) neither.
    const Image source = picture(20, 10);
    struct Case {
        const char* name;
        Image image;
        bool cheap;
        bool filter;
    };
    const Case cases[] = {
        {"source", source, true, false},
        {"checkerboard", checkerboard({}), true, false},
        {"crop", source.cropped(Rect(2, 2, 5, 5)), true, false},
        {"clamp", source.clampedToExtent(), true, false},
        {"whole-pixel move", source.transformed(AffineTransform::translation(3, -4)), true, false},
        {"mirror image", source.transformed({-1, 0, 0, 1, 20, 0}), true, false},
        {"scale", source.transformed(AffineTransform::scale(1.5, 1)), false, true},
        {"rotation", source.transformed(AffineTransform{0, 1, -1, 0, 10, 0}.then(AffineTransform::scale(1.5, 1.5))),
         false, false},
        {"gamma", gammaAdjust(source, 2), false, false},
        {"lanczos", lanczosScale(source, 0.5, 1), false, true},
        {"disc blur", discBlur(source, 2), false, true},
        {"unsharp mask", unsharpMask(source, 2, 0.5), false, true},
        {"translate and scale", translateAndScale(source, 1, 0, 1.1, 1.1), false, true},
    };
    for (const Case& c : cases) {
        const RecipePlan plan(c.image, {0, 0, 4, 4});
        EXPECT_EQ(plan.steps().back().isCheapView(), c.cheap) << c.name;
        EXPECT_EQ(plan.steps().back().isFilter(), c.filter) << c.name;
    }
}
