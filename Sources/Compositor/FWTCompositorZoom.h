#pragma once
// The compositor's zoom and scrolling geometry, as pure functions: where the movie lies in the
// view, the factor that fits it, how large the scrolled view must be, where to scroll so that
// the visible centre stays on the same picture point, and the zoom steps of the zoom menu.
// Sizes are in view points unless said otherwise; device-pixel zoom = zoom factor × backing
// scale.
#include <QRectF>
#include <QSizeF>

#include <array>

namespace FWTCompositorZoom {

// The 18 device-pixel zoom steps, ascending.
inline constexpr std::array<double, 18> kZoomSteps{0.10, 0.25, 0.33, 0.5, 0.66, 0.75, 1.0,  1.5,  2.0,
                                                   3.0,  4.0,  5.0,  6.0, 7.0,  8.0,  10.0, 15.0, 20.0};

// The movie's display rectangle (origin kept) with its size times the zoom factor; empty
// without a movie.
QRectF zoomedMovieViewRect(const QRectF& movieViewRect, double zoomFactor);
// The movie centred in the view when the view is larger, at the origin otherwise.
QRectF calculateMovieDrawingRect(const QRectF& zoomedMovieRect, const QSizeF& bounds);
// min(width ratio, height ratio) of a rectangle over the movie's display size; 1 without a
// movie or with a display size that is not positive.
double autoZoomFactorForRect(const QSizeF& rect, const QSizeF& movieViewSize);
// The size of the scrolled view: the union of the zoomed movie with the visible area (never
// smaller than what can be seen), made integral.
QSizeF calculateFrameSize(const QRectF& zoomedMovieRect, const QSizeF& visibleSize);
// The visible rectangle after the view changed size, so that its centre stays on the same
// picture point.
QRectF scrollForOldFrame(const QRectF& visible, const QSizeF& oldFrame, const QSizeF& newFrame);

// Zoom in: the first step above z (20 when none); out: the last step below z (0.10 when none).
double nextZoomStep(double deviceZoom);
double previousZoomStep(double deviceZoom);
// The device-pixel zoom of a zoom menu tag: (tag mod 1000) / 100.
double zoomForMenuTag(int tag);
// Percent shown to the user: factor × 100 × backing scale, rounded half away from zero.
int zoomIntValue(double zoomFactor, double backingScale);

} // namespace FWTCompositorZoom
