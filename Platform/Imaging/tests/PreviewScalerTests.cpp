// The live preview's two-stage geometry and its adaptive resolution.
#include "ImagingTestSupport.h"
#include "PreviewScaler.h"

#include <gtest/gtest.h>

using namespace imaging;

namespace {

Image picture(int w, int h) { return Image::fromBitmap(Bitmap(w, h, PixelLayout::BGRA)); }

// Redraw rates handed to the scaler: 60 counts as fast enough and 30 as too slow in the cases
// below.
const auto kFast = [] { return 60.0f; };
const auto kSlow = [] { return 30.0f; };

} // namespace

TEST(PreviewScaler, FirstStageTable) {
    struct Case {
        const char* name;
        double w, h, par;
        unsigned Wm, Hm;
        bool unchanged;
        Rect crop;
        float scale;
    };
    // Worked crops: a 1280×720 picture cut to 4:3 is 960×720 at x = 160. A 640×480 picture cut to
    // 16:9 is 640×360 at y = 60, scaled by 720/360 = 2. A shape within 1 % is still cropped: (643
    // − 640)/2 = 1.5 gives x = 1.
    const Case cases[] = {
        {"wide camera, 4:3 movie", 1280, 720, 1, 640, 480, false, Rect(160, 0, 960, 720), 480.0f / 720},
        {"same shape", 1280, 720, 1, 1920, 1080, true, Rect(), 1},
        {"tall camera", 640, 480, 1, 1280, 720, false, Rect(0, 60, 640, 360), 2},
        {"within 1 %", 643, 480, 1, 640, 480, false, Rect(1, 0, 640, 480), 1},
        {"zero movie", 640, 480, 1, 0, 0, true, Rect(), 1},
        {"zero-height picture", 640, 0, 1, 640, 480, true, Rect(), 1},
    };
    for (const Case& c : cases) {
        const auto stage = PreviewScaler::firstStage(Rect(0, 0, c.w, c.h), {c.Wm, c.Hm}, c.par);
        EXPECT_EQ(stage.unchanged, c.unchanged) << c.name;
        // Crop and scale are only checked when the stage reports a change.
        if (!c.unchanged) {
            EXPECT_EQ(stage.crop, c.crop) << c.name;
            EXPECT_FLOAT_EQ(stage.scale, c.scale) << c.name;
        }
    }
}

TEST(PreviewScaler, WorkedExamples) {
    struct Case {
        const char* name;
        int w, h;
        unsigned Wm, Hm;
        float startModifier;
        bool adjust;
        float scaleFactor, modifiedScale, modifierAfter;
        Rect extent;
    };
    const Case cases[] = {
        // 1280×720 for 640×480 at m = 0.25: f = 2, c = 0.5, tw = 320 < L = 640 lifts m to 0.5.
        {"camera into 4:3", 1280, 720, 640, 480, 0.25f, true, 2, 1, 0.5f, Rect(0, 0, 640, 480)},
        // 1280×720 for 1920×1080: no first stage, f = 1, c = 0.25, k = 16, tw 320 → 640 × 360.
        {"camera into full HD", 1280, 720, 1920, 1080, 0.25f, true, 1, 0.5f, 0.5f, Rect(0, 0, 640, 360)},
        // Fast and full size: nothing shrinks.
        {"modifier one", 1280, 720, 1920, 1080, 1.0f, false, 1, 1, 1, Rect(0, 0, 1280, 720)},
        // A source smaller than the movie (f < 1) is shown at its own width, not enlarged.
        {"small source", 320, 180, 640, 480, 1.0f, false, 0.5f, 0.5f, 2, Rect(0, 0, 320, 240)},
    };
    for (const Case& c : cases) {
        PreviewScaler scaler;
        scaler.setModifier(c.startModifier);
        scaler.setFramesUsingCurrentModifier(5); // past the first frame; slow rate keeps 0.25
        const Image out = scaler.scaleAndCrop(picture(c.w, c.h), PreviewScaler::MovieShape{c.Wm, c.Hm}, 1.0, c.adjust,
                                              c.startModifier <= 0.25f ? std::function<float()>(kSlow) : kFast);
        EXPECT_FLOAT_EQ(scaler.scaleFactor(), c.scaleFactor) << c.name;
        EXPECT_FLOAT_EQ(scaler.modifiedScaleFactor(), c.modifiedScale) << c.name;
        EXPECT_FLOAT_EQ(scaler.modifier(), c.modifierAfter) << c.name;
        EXPECT_NEAR(out.extent().width(), c.extent.width(), 1e-3) << c.name;
        EXPECT_NEAR(out.extent().height(), c.extent.height(), 1e-3) << c.name;
        // Every output extent starts at x = 0, whatever crop was taken.
        EXPECT_EQ(out.extent().x(), 0) << c.name;
    }
}

TEST(PreviewScaler, NoMovieOrEmptyPictureLeavesEverything) {
    PreviewScaler scaler;
    scaler.setModifier(0.7f);
    const Image in = picture(640, 480);
    // With no movie shape, or a zero one, the same recipe comes back, and neither the scale factor
    // (still its initial 0) nor the modifier is touched.
    EXPECT_TRUE(scaler.scaleAndCrop(in, std::nullopt, 1.0, true, kFast).isSameRecipe(in));
    EXPECT_TRUE(scaler.scaleAndCrop(in, PreviewScaler::MovieShape{0, 0}, 1.0, true, kFast).isSameRecipe(in));
    EXPECT_FLOAT_EQ(scaler.scaleFactor(), 0) << "scale factor kept";
    EXPECT_FLOAT_EQ(scaler.modifier(), 0.7f);
}

TEST(PreviewScaler, WidthStepKeepsTheAspectInWholePixels) {
    // 1280×720 at m = 0.3 for a 1920-wide movie: tw = 384 is a multiple of 16; at 0.31, 396.8
    // floors to 396 and drops to 384.
    for (float m : {0.3f, 0.31f}) {
        PreviewScaler scaler;
        scaler.setModifier(m);
        scaler.tuning().minimumDownscaleRedrawRate = 0; // keep m as set
        scaler.setFramesUsingCurrentModifier(1);
        // Movie width 1920 but L = 640 would lift tw; use a 16:9 movie narrower than 640 so L does not.
        scaler.scaleAndCrop(picture(1280, 720), PreviewScaler::MovieShape{320, 180}, 1.0, true, kFast);
        EXPECT_FLOAT_EQ(scaler.lastTargetWidth(), 384) << m;
        // The height follows the stepped width in the picture's 16:9 shape: 384·720/1280 = 216.
        EXPECT_FLOAT_EQ(scaler.lastTargetHeight(), 216) << m;
    }
}

TEST(PreviewScaler, ModifierSteps) {
    struct Step {
        bool adjust;
        float rate;
        float modifier;  // after the step
        unsigned frames; // after the step
    };
    struct Case {
        const char* name;
        float startModifier;
        unsigned startFrames;
        std::vector<Step> steps;
    };
    // When not adjusting, the modifier goes back to 1 and the frame count is left alone. A frame
    // count of 0 starts at 0.25. Each slow step takes off 0.05 and resets the count to 1, but at
    // the 0.25 floor the count keeps rising. At the fast rate the modifier holds through a count
    // of 21 and then grows by 0.05. At 1 it only counts.
    const Case cases[] = {
        {"not adjusting", 0.4f, 3, {{false, 10, 1.0f, 3}}},
        {"first frame starts low", 1.0f, 0, {{true, 99, 0.25f, 1}}},
        {"slow shrinks by 0.05", 0.5f, 4, {{true, 30, 0.45f, 1}, {true, 30, 0.4f, 1}}},
        {"slow at the floor counts", 0.25f, 2, {{true, 30, 0.25f, 3}}},
        {"fast waits 21 frames", 0.5f, 20, {{true, 60, 0.5f, 21}, {true, 60, 0.55f, 1}}},
        {"fast at full counts", 1.0f, 25, {{true, 60, 1.0f, 26}}},
    };
    for (const Case& c : cases) {
        PreviewScaler scaler;
        scaler.setModifier(c.startModifier);
        scaler.setFramesUsingCurrentModifier(c.startFrames);
        for (const Step& s : c.steps) {
            scaler.recalculateDownScaleModifier(s.adjust, [&] { return s.rate; });
            EXPECT_NEAR(scaler.modifier(), s.modifier, 1e-6) << c.name;
            EXPECT_EQ(scaler.framesUsingCurrentModifier(), s.frames) << c.name;
        }
    }
    PreviewScaler scaler;
    scaler.setFramesUsingCurrentModifier(9);
    scaler.setModifier(0.6f);
    // Reset sets the modifier back to 1. The next adjusting call then drops it to 0.25, as on a
    // very first frame.
    scaler.reset();
    EXPECT_FLOAT_EQ(scaler.modifier(), 1.0f);
    scaler.recalculateDownScaleModifier(true, kFast);
    EXPECT_FLOAT_EQ(scaler.modifier(), 0.25f) << "after a reset the next frame starts low";
}
