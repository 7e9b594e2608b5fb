/*
 * Turns the framing overlay settings into a list of grey, alpha-blended boxes in integer view
 * coordinates, then fills them through the context's quad renderer. Each box's bounds are
 * inclusive, so a box with left == right is a one-pixel-wide line. boxes() draws the aspect-ratio
 * masks first and narrows the rectangle that the safe areas and grid then use. The settings come
 * from twelve user defaults read by position, so the key list and fromUserDefaults() must keep the
 * same order.
 */
#include "FWTFramingOverlays.h"

#include "FWTOpenGLContext.h"

#include "UserDefaults.h"

namespace {

constexpr int kBlack = 0;
constexpr int kWhite = 255;
constexpr float kDarkAlpha = 0.5f;
constexpr float kLightAlpha = 0.3f;

} // namespace

// Index i here is the index read in fromUserDefaults(); reordering the list reassigns settings.
const QStringList& FWTFramingOverlaySettings::userDefaultsKeys() {
    static const QStringList keys{
        QStringLiteral("Display Frame Overlay Aspect Ratio"), QStringLiteral("Frame Overlay Aspect Width"),
        QStringLiteral("Frame Overlay Aspect Height"),        QStringLiteral("Frame Overlay Opacity Dark"),
        QStringLiteral("Frame Overlay Opacity Bright"),       QStringLiteral("Display Action Save Area"),
        QStringLiteral("Display Action Save Percent"),        QStringLiteral("Display Title Save Area"),
        QStringLiteral("Display Title Save Percent"),         QStringLiteral("Display Frame Overlay Grid"),
        QStringLiteral("Display Frame Overlay Grid Colums"),  QStringLiteral("Display Frame Overlay Grid Rows"),
    };
    return keys;
}

// A key without a value gives an invalid QVariant, which leaves the field's default in place.
FWTFramingOverlaySettings FWTFramingOverlaySettings::fromUserDefaults() {
    FWTFramingOverlaySettings s;
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    const QStringList& k = userDefaultsKeys();
    auto value = [&](int i) { return defaults.objectForKey(k[i]); };
    auto readBool = [&](int i, bool& field) {
        const QVariant v = value(i);
        if (v.isValid())
            field = v.toBool();
    };
    auto readFloat = [&](int i, float& field) {
        const QVariant v = value(i);
        if (v.isValid())
            field = v.toFloat();
    };
    auto readInt = [&](int i, int& field) {
        const QVariant v = value(i);
        if (v.isValid())
            field = v.toInt();
    };
    readBool(0, s.aspectRatioOverlayEnabled);
    readFloat(1, s.aspectRatioWidth);
    readFloat(2, s.aspectRatioHeight);
    readFloat(3, s.aspectRatioDarkAlpha);
    readFloat(4, s.aspectRatioBrightAlpha);
    readBool(5, s.actionSaveAreaOverlayEnabled);
    readFloat(6, s.actionSaveAreaPercent);
    readBool(7, s.titleSaveAreaOverlayEnabled);
    readFloat(8, s.titleSaveAreaPercent);
    readBool(9, s.gridEnabled);
    readInt(10, s.gridColums);
    readInt(11, s.gridRows);
    return s;
}

void FWTFramingOverlays::drawOverlayBox(std::vector<FWTOverlayBox>& out, int left, int top, int right, int bottom,
                                        int grey, float alpha) {
    out.push_back({left, top, right, bottom, grey, alpha});
}

// The vertical sides stop one pixel short of the top and bottom lines, so the corners are not
// filled twice and their alpha is not doubled.
void FWTFramingOverlays::strokeOverlayBox(std::vector<FWTOverlayBox>& out, int left, int top, int right, int bottom,
                                          int grey, float alpha) {
    drawOverlayBox(out, left, top, right, top, grey, alpha);
    drawOverlayBox(out, left, bottom, right, bottom, grey, alpha);
    drawOverlayBox(out, left, top + 1, left, bottom - 1, grey, alpha);
    drawOverlayBox(out, right, top + 1, right, bottom - 1, grey, alpha);
}

// Insets each side by a fraction of the width and height. For example, l = 0, r = 999 and a
// fraction of 0.05 give dx = int(49.95) = 49, so L = 49 and R = 950. Without corners it draws a
// dark frame with a light frame one pixel inside it.
void FWTFramingOverlays::drawSafeAreaMarks(std::vector<FWTOverlayBox>& out, int l, int t, int r, int b, float fraction,
                                           bool corners) {
    const int dx = int((r - l) * fraction);
    const int dy = int((b - t) * fraction);
    const int L = l + dx;
    const int R = r - dx;
    const int T = t + dy;
    const int B = b - dy;
    if (!corners) {
        strokeOverlayBox(out, L, T, R, B, kBlack, kDarkAlpha);
        strokeOverlayBox(out, L + 1, T + 1, R - 1, B - 1, kWhite, kLightAlpha);
        return;
    }
    // The bracket lengths come from the inner rectangle, not from the safe rectangle.
    const int cw = int((r - l) * 0.4);
    // A width r − l of 999 gives brackets 399 long.
    const int ch = int((b - t) * 0.4);
    // Each bracket is a dark line with a light line one pixel further inside the safe rectangle.
    auto dark = [&](int x1, int y1, int x2, int y2) { drawOverlayBox(out, x1, y1, x2, y2, kBlack, kDarkAlpha); };
    auto light = [&](int x1, int y1, int x2, int y2) { drawOverlayBox(out, x1, y1, x2, y2, kWhite, kLightAlpha); };
    // Top left.
    dark(L, T, L + cw, T);
    dark(L, T + 1, L, T + ch);
    light(L + 1, T + 1, L + cw, T + 1);
    light(L + 1, T + 2, L + 1, T + ch);
    // Bottom left.
    dark(L, B, L + cw, B);
    dark(L, B - ch, L, B - 1);
    light(L + 1, B - 1, L + cw, B - 1);
    light(L + 1, B - ch, L + 1, B - 2);
    // Top right.
    dark(R - cw, T, R, T);
    dark(R, T + 1, R, T + ch);
    light(R - cw, T + 1, R - 1, T + 1);
    light(R - 1, T + 2, R - 1, T + ch);
    // Bottom right.
    dark(R - cw, B, R, B);
    dark(R, B - ch, R, B - 1);
    light(R - cw, B - 1, R - 1, B - 1);
    light(R - 1, B - ch, R - 1, B - 2);
    // Centre cross.
    const int cx = int((r + l) * 0.5);
    const int cy = int((b + t) * 0.5);
    const int arm = int((b - t) * 0.03);
    dark(cx - arm, cy - 1, cx + arm, cy - 1);
    dark(cx - 1, cy - arm, cx - 1, cy + arm);
    light(cx - arm, cy, cx + arm, cy);
    light(cx, cy - arm, cx, cy + arm);
}

// Lines are placed at i × width / columns from the left and drawn from the last to the first. A
// count of 1 or less draws no lines. For example, l = 0, r = 999 and 3 columns give x = 666 and
// 333.
void FWTFramingOverlays::drawOverlayGrid(std::vector<FWTOverlayBox>& out, int l, int t, int r, int b, int columns,
                                         int rows) {
    for (int i = columns - 1; i >= 1; --i) {
        const int x = int(i * (double(r - l) / columns) + l);
        drawOverlayBox(out, x - 1, t, x - 1, b, kBlack, kDarkAlpha);
        drawOverlayBox(out, x, t, x, b, kWhite, kLightAlpha);
    }
    for (int j = rows - 1; j >= 1; --j) {
        const int y = int(j * (double(b - t) / rows) + t);
        drawOverlayBox(out, l, y - 1, r, y - 1, kBlack, kDarkAlpha);
        drawOverlayBox(out, l, y, r, y, kWhite, kLightAlpha);
    }
}

// x2 and y2 are exclusive, so r and b are made inclusive by subtracting 1.
std::vector<FWTOverlayBox> FWTFramingOverlays::boxes(const QRectF& rect, const FWTFramingOverlaySettings& s) {
    std::vector<FWTOverlayBox> out;
    const int x1 = int(rect.x());
    const int y1 = int(rect.y());
    const int x2 = int(rect.x() + rect.width());
    const int y2 = int(rect.y() + rect.height());
    int l = x1;
    int t = y1;
    int r = x2 - 1;
    int b = y2 - 1;
    // A zero aspect height would divide by zero, so the masks are skipped and the full rectangle
    // is kept.
    if (s.aspectRatioOverlayEnabled && s.aspectRatioHeight != 0) {
        const double q = double(s.aspectRatioWidth) / s.aspectRatioHeight;
        const float ad = s.aspectRatioDarkAlpha;
        const float ab = s.aspectRatioBrightAlpha;
        // Half the height left over at the aspect's width. For example, 1000 × 750 at 16:9 gives
        // 1000 / q = 562.5 and a band of int(93.75) = 93, so T = 93 and B = 657.
        const int band = int(((y2 - y1) - (x2 - x1) / q) * 0.5);
        if (band >= 1) {
            const int T = y1 + band;
            const int B = y2 - band;
            drawOverlayBox(out, x1, y1, r, T - 1, kBlack, ad);
            drawOverlayBox(out, x1, T, r, T, kWhite, ab);
            drawOverlayBox(out, x1, B + 1, r, y2, kBlack, ad);
            drawOverlayBox(out, x1, B, r, B, kWhite, ab);
            // Later overlays use only the unmasked picture.
            t = T;
            b = B;
        } else {
            // Here the picture is too wide for the aspect, so it is masked at the sides instead.
            // For example, 1000 × 750 at 1:1 gives a band of −125, then side = 125, L = 125 and Rr
            // = 875.
            const int side = int(((x2 - x1) - (y2 - y1) * q) * 0.5);
            const int L = x1 + side;
            const int Rr = x2 - side;
            drawOverlayBox(out, x1, y1, L - 1, y2, kBlack, ad);
            drawOverlayBox(out, L, y1, L, y2, kWhite, ab);
            drawOverlayBox(out, Rr + 1, y1, x2, y2, kBlack, ad);
            drawOverlayBox(out, Rr, y1, Rr, y2, kWhite, ab);
            l = L;
            r = Rr;
        }
    }
    // Boxes are filled in list order, so masks come first, then the action and title marks, then
    // the grid on top.
    if (s.actionSaveAreaOverlayEnabled)
        drawSafeAreaMarks(out, l, t, r, b, s.actionSaveAreaPercent / 100.0f, true);
    if (s.titleSaveAreaOverlayEnabled)
        drawSafeAreaMarks(out, l, t, r, b, s.titleSaveAreaPercent / 100.0f, false);
    if (s.gridEnabled)
        drawOverlayGrid(out, l, t, r, b, s.gridColums, s.gridRows);
    return out;
}

// Without a quad renderer nothing is drawn. Inclusive bounds become sizes as right + 1 − left, and
// the grey value is scaled to 0–1 for all three colour channels.
void FWTFramingOverlays::draw(const std::vector<FWTOverlayBox>& boxes, FWTOpenGLContext& context) {
    platform::gl::QuadRenderer* renderer = context.quadRenderer();
    if (!renderer)
        return;
    for (const FWTOverlayBox& box : boxes) {
        // Empty boxes (a side of 0) are skipped as a filled quad of no area would be.
        if (box.right < box.left || box.bottom < box.top)
            continue;
        const float g = box.grey / 255.0f;
        renderer->fill(
            platform::gl::Quad::fromRect(QRectF(box.left, box.top, box.right + 1 - box.left, box.bottom + 1 - box.top)),
            {g, g, g, box.alpha}, platform::gl::BlendMode::SourceAlpha);
    }
}
