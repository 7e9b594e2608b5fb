#pragma once
// The timeline's colours and the images it caches: device colours of the bands, frames and
// lines; the frame-cell gradients rendered once into small images that every cell stretches;
// the background gradients; the checkerboard behind thumbnails; the fade masks of media
// thumbnails beside the magnified zone; the playhead and marker handle images.
#include <QBrush>
#include <QColor>
#include <QGradientStops>
#include <QImage>
#include <QPalette>

class FWTTimelinePalette {
public:
    FWTTimelinePalette();

    // The frame gradients follow the system's highlight colours.
    void updateFrameGradientsAndImages(const QPalette& palette);
    // The background images, as high as the visible strip.
    void updateBackgroundImages(double height);
    void updatePlayheadImages();

    // Colours.
    QColor backgroundBegin, backgroundEnd;
    QColor secondMarkerColor, secondMarkerColorLight;
    QColor trackBorderColor, trackBorderHighlightColor, trackBorderDarkColor;
    QColor frameViewBackgroundColor;
    QColor frameBorderColor, selectedInForegroundColor, framePlaceholderBorderColor;
    QColor rotoscopeBegin, rotoscopeEnd, rotoscopeWave;
    QColor soundBegin, soundEnd, soundWave;
    QColor backgroundTrackBegin, backgroundTrackEnd, backgroundTrackWave;
    QColor foregroundTrackBegin, foregroundTrackEnd, foregroundTrackWave;
    QColor cutPointLineColor;
    QColor audioPlayheadColor;
    QColor draggingCompositionColor;

    // Frame gradients (bottom to top) and their 3 × 13 images.
    QGradientStops frameGradient, frameSelectedGradient, frameDirtyGradient;
    QImage frameBackgroundImage, frameBackgroundSelectedImage, frameBackgroundDirtyImage;
    // 128 points wide.
    QImage backgroundGradientImage, activeBackgroundGradientImage;
    QBrush thumbnailCheckerboard;
    // 30 × 31 masks: opaque at the left edge and clear at the right (left of the magnified
    // zone), and the mirror of it (right of the zone).
    QImage fadeOutGradientImage, fadeInGradientImage;
    QImage cutPointIndicatorImage, cutPointIndicatorOverImage;
    QImage markerStartImage, markerEndImage, markerStartOverImage, markerEndOverImage;
    QImage backgroundTexture;

    // A colour taken apart into hue, saturation, brightness and alpha and made again with the
    // saturation multiplied (pale bands) or raised.
    static QColor withSaturationScaled(const QColor& colour, double factor);
    static QColor withSaturationRaised(const QColor& colour, double by);
    // `a` blended with `b` at fraction f keeps 1 − f of a.
    static QColor blended(const QColor& a, const QColor& b, double fraction);
};
