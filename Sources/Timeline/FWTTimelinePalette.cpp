/*
 * Builds the timeline's colours and cached images. The constructor sets the fixed device colours
 * and loads the named handle, marker and texture images. It then renders the frame-cell gradients
 * from a default-constructed palette and the background gradient for a 278-point strip.
 * updateFrameGradientsAndImages and updateBackgroundImages rebuild those images later from the
 * live palette and strip height. One helper draws every gradient with stop 0 at the image's bottom
 * row and stop 1 at its top, so the stop lists read bottom to top.
 */
#include "FWTTimelinePalette.h"

#include "DXNamedImage.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace {

// Channels are fractions 0–1; device255 divides 0–255 values by 255, so device255(51, 0, 0) has
// red 0.2.
QColor device(double r, double g, double b, double a = 1) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

QColor device255(int r, int g, int b, double a = 1) { return device(r / 255.0, g / 255.0, b / 255.0, a); }

QColor white(double w, double a) { return device(w, w, w, a); }

// An image of `size` filled with the stops drawn bottom to top (angle 90).
QImage gradientImage(QSize size, const QGradientStops& stops) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Runs from the bottom row (stop 0) to the top row (stop 1), because image y grows downwards.
    QLinearGradient g(0, size.height(), 0, 0);
    g.setStops(stops);
    p.fillRect(image.rect(), g);
    return image;
}

// Opaque at the left edge and clear at the right, or the other way round.
QImage fadeImage(bool opaqueLeft) {
    QImage image(30, 31, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Stop 0 is clear and stop 1 is opaque black, so the gradient's end point sets the opaque
    // side: with opaqueLeft it ends at x 0.
    QLinearGradient g = opaqueLeft ? QLinearGradient(image.width(), 0, 0, 0) : QLinearGradient(0, 0, image.width(), 0);
    g.setColorAt(0, white(1.0, 0.0));
    g.setColorAt(1, white(0.0, 1.0));
    p.fillRect(image.rect(), g);
    return image;
}

QBrush checkerboard() {
    // A 10 × 10 white tile with grey squares in its top-right and bottom-left quarters; the brush
    // repeats it, giving 5-point checks.
    QPixmap tile(10, 10);
    tile.fill(Qt::white);
    QPainter p(&tile);
    const QColor grey = white(0.8, 1);
    p.fillRect(5, 0, 5, 5, grey);
    p.fillRect(0, 5, 5, 5, grey);
    return QBrush(tile);
}

} // namespace

QColor FWTTimelinePalette::withSaturationScaled(const QColor& colour, double factor) {
    float h, s, v, a;
    colour.getHsvF(&h, &s, &v, &a);
    // getHsvF reports hue −1 for achromatic colours, which is set to 0 here. Saturation 0.6 scaled
    // by 0.5 gives 0.3, and the result stays within 0–1.
    return QColor::fromHsvF(h < 0 ? 0 : h, std::clamp(float(s * factor), 0.0f, 1.0f), v, a);
}

QColor FWTTimelinePalette::withSaturationRaised(const QColor& colour, double by) {
    float h, s, v, a;
    colour.getHsvF(&h, &s, &v, &a);
    // Saturation only rises as far as 1: 0.9 raised by 0.25 gives 1.
    return QColor::fromHsvF(h < 0 ? 0 : h, std::min(1.0f, float(s + by)), v, a);
}

QColor FWTTimelinePalette::blended(const QColor& a, const QColor& b, double f) {
    // Interpolates every channel, alpha included: f 0 returns a, f 1 returns b, and red 1 blended
    // with red 0 at 0.7 gives 0.3.
    const double k = 1 - f;
    return device(a.redF() * k + b.redF() * f, a.greenF() * k + b.greenF() * f, a.blueF() * k + b.blueF() * f,
                  a.alphaF() * k + b.alphaF() * f);
}

FWTTimelinePalette::FWTTimelinePalette() {
    backgroundBegin = device255(62, 64, 68);
    backgroundEnd = device255(87, 91, 96);
    secondMarkerColor = white(0.0, 0.66);
    secondMarkerColorLight = white(1.0, 0.2);
    trackBorderColor = device255(33, 33, 33, 0.8);
    trackBorderHighlightColor = device(1, 1, 1, 0.2);
    trackBorderDarkColor = device(0, 0, 0, 0.2);
    frameViewBackgroundColor = white(1.0, 0.45);
    frameBorderColor = device255(33, 33, 3, 0.8);
    // Copies the colour as it is at this point; a later change to frameBorderColor does not reach
    // it.
    selectedInForegroundColor = frameBorderColor;
    framePlaceholderBorderColor = device255(33, 33, 33, 0.8);
    rotoscopeBegin = device255(110, 127, 180, 0.5);
    rotoscopeEnd = device(0.465, 0.61225, 0.93, 0.5);
    rotoscopeWave = device(0.008, 0.132133, 0.4, 0.75);
    soundBegin = device255(50, 150, 97, 0.5);
    soundEnd = device255(143, 237, 170, 0.5);
    soundWave = device255(0, 77, 57, 0.75);
    backgroundTrackBegin = device(0.74, 0.2294, 0.3996, 0.5);
    backgroundTrackEnd = device(0.98, 0.4214, 0.6076, 0.5);
    backgroundTrackWave = device(0.45, 0, 0.15, 0.75);
    foregroundTrackBegin = device(0.74, 0.52725, 0.2294, 0.5);
    foregroundTrackEnd = device(0.98, 0.74725, 0.4214, 0.5);
    foregroundTrackWave = device(0.45, 0.2625, 0, 0.75);
    updatePlayheadImages();
    cutPointLineColor = device255(50, 50, 50, 0.85);
    audioPlayheadColor = Qt::white;
    draggingCompositionColor = white(0.0, 0.3);

    thumbnailCheckerboard = checkerboard();
    // Pictures fade out towards the magnified zone from both sides: the mask right of the
    // zone is the mirror of the one left of it.
    fadeOutGradientImage = fadeImage(true);
    fadeInGradientImage = fadeImage(false);
    markerStartImage = DXNamedImage::imageNamed(QStringLiteral("tl_marker_start_graphite_n"));
    markerEndImage = DXNamedImage::imageNamed(QStringLiteral("tl_marker_end_graphite_n"));
    markerStartOverImage = DXNamedImage::imageNamed(QStringLiteral("tl_marker_start_graphite_o"));
    markerEndOverImage = DXNamedImage::imageNamed(QStringLiteral("tl_marker_end_graphite_o"));
    backgroundTexture = DXNamedImage::imageNamed(QStringLiteral("tl_backgroundtexture"));
    updateFrameGradientsAndImages(QPalette());
    // Must follow the colour assignments, because the background images read backgroundBegin and
    // backgroundEnd.
    updateBackgroundImages(278);
}

void FWTTimelinePalette::updatePlayheadImages() {
    // This desktop has no graphite control tint: the plain images serve every tint.
    cutPointIndicatorImage = DXNamedImage::imageNamed(QStringLiteral("tl_playhead_n"));
    cutPointIndicatorOverImage = DXNamedImage::imageNamed(QStringLiteral("tl_playhead_o"));
}

void FWTTimelinePalette::updateFrameGradientsAndImages(const QPalette& palette) {
    const QColor light = device(0.9, 0.9, 0.9);
    const QColor dark = device(0.7, 0.7, 0.7);
    const QColor hl = palette.color(QPalette::Active, QPalette::Highlight);
    // The highlight with saturation raised by 0.25 tints selected cells. top keeps 30% of it
    // against 70% light grey, and mid keeps 60% against 40% dark grey; both are then darkened with
    // 20% black.
    const QColor base = withSaturationRaised(palette.color(QPalette::Active, QPalette::Highlight), 0.25);
    const QColor black = device(0, 0, 0);
    const QColor red = device(1, 0, 0);
    const QColor top = blended(blended(base, light, 0.7), black, 0.2);
    const QColor mid = blended(blended(base, dark, 0.4), black, 0.2);
    // Dirty cells take a faint red. Light with 10% red, pulled 60% back towards light, nets 4%
    // red, and dark nets 7%. A light red channel of 0.9 becomes 0.904.
    const QColor dirtyTop = blended(blended(light, red, 0.1), light, 0.6);
    const QColor dirtyMid = blended(blended(dark, red, 0.1), dark, 0.3);
    // Stops run bottom to top, so the highlight at 0.95 makes a thin stripe near each cell's top
    // edge.
    frameGradient = {{0.0, light}, {0.85, dark}, {0.95, hl}, {1.0, dark}};
    frameSelectedGradient = {{0.0, top}, {0.85, mid}, {0.95, hl}, {1.0, mid}};
    frameDirtyGradient = {{0.0, dirtyTop}, {0.85, dirtyMid}, {0.95, hl}, {1.0, dirtyMid}};
    frameBackgroundImage = gradientImage(QSize(3, 13), frameGradient);
    frameBackgroundSelectedImage = gradientImage(QSize(3, 13), frameSelectedGradient);
    frameBackgroundDirtyImage = gradientImage(QSize(3, 13), frameDirtyGradient);
}

void FWTTimelinePalette::updateBackgroundImages(double height) {
    const QGradientStops stops{{0.0, backgroundBegin}, {1.0, backgroundEnd}};
    // The height is rounded up and kept at 1 or more: 278.2 gives 279 rows, and a zero or negative
    // height still gives one row.
    const QSize size(128, std::max(1, int(std::ceil(height))));
    backgroundGradientImage = gradientImage(size, stops);
    // Both images are rendered from the same stops.
    activeBackgroundGradientImage = gradientImage(size, stops);
}
