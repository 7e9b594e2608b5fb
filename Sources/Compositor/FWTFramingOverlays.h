#pragma once
// The framing aids drawn over the frame and the live picture: an aspect-ratio mask, the
// action-safe corner marks with a centre cross, the title-safe frame and a grid. Their
// settings are application-wide user defaults. The geometry is integer and inclusive in the
// backing pixels of the drawing coordinates (y down) and is computed here as a list of boxes,
// so it can be checked without drawing.
#include <QRectF>
#include <QString>

#include <vector>

class FWTOpenGLContext;

struct FWTFramingOverlaySettings {
    bool aspectRatioOverlayEnabled = false;
    float aspectRatioWidth = 16;
    float aspectRatioHeight = 9;
    float aspectRatioDarkAlpha = 0.5f;
    float aspectRatioBrightAlpha = 0.3f;
    bool actionSaveAreaOverlayEnabled = false;
    float actionSaveAreaPercent = 5;
    bool titleSaveAreaOverlayEnabled = false;
    float titleSaveAreaPercent = 10;
    bool gridEnabled = false;
    int gridColums = 8;
    int gridRows = 6;

    // The twelve user-defaults keys, in the order of the fields.
    static const QStringList& userDefaultsKeys();
    // The settings stored in the standard user defaults (a missing value keeps its default).
    static FWTFramingOverlaySettings fromUserDefaults();
    bool anyEnabled() const {
        return aspectRatioOverlayEnabled || actionSaveAreaOverlayEnabled || titleSaveAreaOverlayEnabled || gridEnabled;
    }
    bool operator==(const FWTFramingOverlaySettings&) const = default;
};

// One filled box from (left, top) to (right, bottom) inclusive, grey level 0…255 at alpha.
struct FWTOverlayBox {
    int left, top, right, bottom;
    int grey;
    float alpha;
    bool operator==(const FWTOverlayBox&) const = default;
};

class FWTFramingOverlays {
public:
    // Every box the overlays draw into the movie rectangle r (backing pixels), in order.
    static std::vector<FWTOverlayBox> boxes(const QRectF& r, const FWTFramingOverlaySettings& settings);
    // Draws them (blended by their alpha) into the current framebuffer.
    static void draw(const std::vector<FWTOverlayBox>& boxes, FWTOpenGLContext& context);

    // The primitives, appending to a list.
    static void drawOverlayBox(std::vector<FWTOverlayBox>& out, int left, int top, int right, int bottom, int grey,
                               float alpha);
    static void strokeOverlayBox(std::vector<FWTOverlayBox>& out, int left, int top, int right, int bottom, int grey,
                                 float alpha);
    static void drawSafeAreaMarks(std::vector<FWTOverlayBox>& out, int l, int t, int r, int b, float fraction,
                                  bool corners);
    static void drawOverlayGrid(std::vector<FWTOverlayBox>& out, int l, int t, int r, int b, int columns, int rows);
};
