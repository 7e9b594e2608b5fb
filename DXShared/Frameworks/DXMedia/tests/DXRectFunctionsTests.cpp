/*
 * Table-driven tests for the rectangle fitting and covering functions. Each row names one of four
 * functions through Fn, and apply dispatches it with the row's source, target and centring flag.
 * The expected rectangles show that sizes are floored in the integral variants, that the target's
 * origin is added while the source's is ignored, and that a zero source dimension yields an empty
 * result.
 */
#include "DXRectFunctions.h"

#include <gtest/gtest.h>

namespace {

// Selects which of the four rectangle functions a row exercises.
enum class Fn { SizeFitting, RectFitting, NonIntegral, Covering };

struct RectCase {
    const char* name;
    Fn fn;
    QRectF source;
    QRectF target;
    bool centered;
    QRectF expected;
};

// Covering breaks out of the switch and is handled by the final return, which also catches any
// value outside the enum.
QRectF apply(const RectCase& c) {
    switch (c.fn) {
    case Fn::SizeFitting:
        // Only the sizes are passed here, so the origins in SizeFitting rows have no effect.
        return DXNSRectBySizeFittingSize(c.source.size(), c.target.size(), c.centered);
    case Fn::RectFitting:
        return DXNSRectByRectFittingInRect(c.source, c.target, c.centered);
    case Fn::NonIntegral:
        return DXNSRectByRectFittingNonIntegralInRect(c.source, c.target, c.centered);
    case Fn::Covering:
        break;
    }
    return DXNSRectBySizeCoveringSize(c.source.size(), c.target.size(), c.centered);
}

} // namespace

// The worked examples of the fitting and covering rules, one row each.
TEST(DXRectFunctionsTest, FittingAndCoveringTable) {
    // Worked example for the floored row: 576*1024/720 = 819.2 floors to 819, and the centred y of
    // (1024-819.2)/2 = 102.4 floors to 102. The non-integral row keeps height 819 but places y at
    // 10+(1024-819)/2 = 112.5. Covering 400x300 over 200x200 scales by 200/300, giving a width of
    // 266.67 floored to 266.
    const RectCase cases[] = {
        {"640x480 into 1920x1080 centred",
         Fn::SizeFitting,
         {0, 0, 640, 480},
         {0, 0, 1920, 1080},
         true,
         {240, 0, 1440, 1080}},
        {"640x480 into 1920x1080", Fn::SizeFitting, {0, 0, 640, 480}, {0, 0, 1920, 1080}, false, {0, 0, 1440, 1080}},
        {"720x576 into 1024x1024 centred, floored",
         Fn::SizeFitting,
         {0, 0, 720, 576},
         {0, 0, 1024, 1024},
         true,
         {0, 102, 1024, 819}},
        {"1920x1080 into 640x480", Fn::SizeFitting, {0, 0, 1920, 1080}, {0, 0, 640, 480}, false, {0, 0, 640, 360}},
        {"1920x1080 into 640x480 centred",
         Fn::SizeFitting,
         {0, 0, 1920, 1080},
         {0, 0, 640, 480},
         true,
         {0, 60, 640, 360}},
        {"rect: origin of the target added",
         Fn::RectFitting,
         {5, 5, 720, 576},
         {10, 10, 1024, 1024},
         true,
         {10, 112, 1024, 819}},
        {"non-integral keeps the half",
         Fn::NonIntegral,
         {0, 0, 720, 576},
         {10, 10, 1024, 1024},
         true,
         {10, 112.5, 1024, 819}},
        {"cover 400x300 over 200x200 centred",
         Fn::Covering,
         {0, 0, 400, 300},
         {0, 0, 200, 200},
         true,
         {33, 0, 266, 200}},
        {"cover 400x300 over 200x200", Fn::Covering, {0, 0, 400, 300}, {0, 0, 200, 200}, false, {0, 0, 266, 200}},
        {"cover taller than the target", Fn::Covering, {0, 0, 300, 400}, {0, 0, 200, 200}, true, {0, 33, 200, 266}},
        {"zero source width fits nothing", Fn::RectFitting, {0, 0, 0, 10}, {4, 4, 100, 100}, true, {4, 4, 0, 0}},
        {"zero source height covers nothing", Fn::Covering, {0, 0, 10, 0}, {0, 0, 100, 100}, true, {0, 0, 0, 0}},
    };
    // SCOPED_TRACE labels any failure with the row's name, because every row runs through the same
    // assertion.
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(apply(c), c.expected);
    }
}
