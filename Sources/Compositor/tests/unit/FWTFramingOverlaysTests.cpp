// The framing overlays' geometry: the cases of the aspect mask, safe areas and grid, checked as
// the list of boxes they draw (the GL tests check the pixels).
#include "FWTFramingOverlays.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr int kBlack = 0;
constexpr int kWhite = 255;

FWTFramingOverlaySettings only(bool aspect, bool action, bool title, bool grid) {
    FWTFramingOverlaySettings s;
    s.aspectRatioOverlayEnabled = aspect;
    s.actionSaveAreaOverlayEnabled = action;
    s.titleSaveAreaOverlayEnabled = title;
    s.gridEnabled = grid;
    return s;
}

} // namespace

TEST(FWTFramingOverlays, WideMaskOnAFourByThreePictureDarkensSixtyRowsTopAndBottom) {
    const auto boxes = FWTFramingOverlays::boxes(QRectF(0, 0, 640, 480), only(true, false, false, false));
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0], (FWTOverlayBox{0, 0, 639, 59, kBlack, 0.5f}));
    EXPECT_EQ(boxes[1], (FWTOverlayBox{0, 60, 639, 60, kWhite, 0.3f}));
    // The far band runs to y2 (row 480), as the near one starts at y1.
    EXPECT_EQ(boxes[2], (FWTOverlayBox{0, 421, 639, 480, kBlack, 0.5f}));
    EXPECT_EQ(boxes[3], (FWTOverlayBox{0, 420, 639, 420, kWhite, 0.3f}));
}

TEST(FWTFramingOverlays, SafeAreasAndGridUseTheRowsInsideTheMask) {
    FWTFramingOverlaySettings s = only(true, false, true, false);
    const auto boxes = FWTFramingOverlays::boxes(QRectF(0, 0, 640, 480), s);
    // The title frame's first (dark, outer) box: 10 % of the inner rectangle (0…639, 60…420).
    ASSERT_GT(boxes.size(), 4u);
    const int dx = int(639 * 0.1f);
    const int dy = int((420 - 60) * 0.1f);
    EXPECT_EQ(boxes[4], (FWTOverlayBox{dx, 60 + dy, 639 - dx, 60 + dy, kBlack, 0.5f}));
}

TEST(FWTFramingOverlays, MaskOfThePicturesOwnRatioDrawsOnlyTheTwoLightLines) {
    FWTFramingOverlaySettings s = only(true, false, false, false);
    s.aspectRatioWidth = 4;
    s.aspectRatioHeight = 3;
    const auto boxes = FWTFramingOverlays::boxes(QRectF(0, 0, 640, 480), s);
    ASSERT_EQ(boxes.size(), 4u);
    // Side 0: the dark boxes have no width (right < left) and draw nothing.
    EXPECT_LT(boxes[0].right, boxes[0].left);
    EXPECT_EQ(boxes[1], (FWTOverlayBox{0, 0, 0, 480, kWhite, 0.3f}));
    EXPECT_LT(boxes[2].right, boxes[2].left);
    EXPECT_EQ(boxes[3], (FWTOverlayBox{640, 0, 640, 480, kWhite, 0.3f}));
}

TEST(FWTFramingOverlays, GridDrawsColumnsMinusOneAndRowsMinusOneDoubleLines) {
    struct Case {
        int columns, rows;
        size_t boxes;
    };
    for (const Case c : {Case{8, 6, (7 + 5) * 2}, Case{1, 6, 5 * 2}, Case{8, 1, 7 * 2}, Case{1, 1, 0}}) {
        FWTFramingOverlaySettings s = only(false, false, false, true);
        s.gridColums = c.columns;
        s.gridRows = c.rows;
        const auto boxes = FWTFramingOverlays::boxes(QRectF(0, 0, 640, 480), s);
        EXPECT_EQ(boxes.size(), c.boxes) << c.columns << "×" << c.rows;
    }
    FWTFramingOverlaySettings s = only(false, false, false, true);
    const auto boxes = FWTFramingOverlays::boxes(QRectF(0, 0, 640, 480), s);
    // The last column drawn first: x = trunc(7 · 639/8) = 559, dark at 558, light at 559.
    EXPECT_EQ(boxes[0], (FWTOverlayBox{558, 0, 558, 479, kBlack, 0.5f}));
    EXPECT_EQ(boxes[1], (FWTOverlayBox{559, 0, 559, 479, kWhite, 0.3f}));
}

TEST(FWTFramingOverlays, ActionSafeBracketsOnAThousandPixelWideRectangle) {
    std::vector<FWTOverlayBox> boxes;
    FWTFramingOverlays::drawSafeAreaMarks(boxes, 0, 0, 999, 599, 0.05f, true);
    ASSERT_EQ(boxes.size(), 16u + 4u);
    // dx = trunc(999 · 0.05) = 49; the top-left dark bracket runs 399 (trunc(999 · 0.4)) pixels on.
    const int dy = int(599 * 0.05f);
    EXPECT_EQ(boxes[0], (FWTOverlayBox{49, dy, 49 + 399, dy, kBlack, 0.5f}));
    EXPECT_EQ(boxes[1], (FWTOverlayBox{49, dy + 1, 49, dy + int(599 * 0.4), kBlack, 0.5f}));
    // The centre cross: cx = trunc(999 · 0.5) = 499, arm = trunc(599 · 0.03) = 17.
    EXPECT_EQ(boxes[16], (FWTOverlayBox{499 - 17, 299 - 1, 499 + 17, 299 - 1, kBlack, 0.5f}));
}

TEST(FWTFramingOverlays, NothingEnabledDrawsNothing) {
    EXPECT_TRUE(FWTFramingOverlays::boxes(QRectF(0, 0, 640, 480), FWTFramingOverlaySettings{}).empty());
    EXPECT_FALSE(FWTFramingOverlaySettings{}.anyEnabled());
}
