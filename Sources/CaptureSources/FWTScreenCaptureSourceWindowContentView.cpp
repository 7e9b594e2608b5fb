/*
 * Geometry between the frame window's bounds and its captured area, plus the painting of the
 * border. The static conversions work on y-up rectangles: the area is the bounds less 21 points on
 * each side, 24 below and 20 above, and the fitting helpers size an area of a given aspect ratio
 * from bounds or from width. captureRectInView gives the same area in this widget's top-down
 * coordinates, which the window uses for its mask and label layout and paintEvent for the border.
 */
#include "FWTScreenCaptureSourceWindowContentView.h"

#include <QPainter>
#include <QPainterPath>

FWTScreenCaptureSourceWindowContentView::FWTScreenCaptureSourceWindowContentView(QWidget* parent) : QWidget(parent) {}

QRectF FWTScreenCaptureSourceWindowContentView::captureRectForBoundsRect(const QRectF& b) {
    // In y-up coordinates the lower border is added to y; e.g. bounds (0,0,682,404) give the area
    // (21,24,640,360).
    return QRectF(b.x() + LeftBorder, b.y() + BottomBorder, b.width() - LeftBorder - RightBorder,
                  b.height() - BottomBorder - TopBorder);
}

QRectF FWTScreenCaptureSourceWindowContentView::boundsRectForCaptureRect(const QRectF& c) {
    return QRectF(c.x() - LeftBorder, c.y() - BottomBorder, c.width() + LeftBorder + RightBorder,
                  c.height() + BottomBorder + TopBorder);
}

QRectF FWTScreenCaptureSourceWindowContentView::captureRectWithMaximumBoundsSize(QSizeF size, double a) {
    const QRectF c = captureRectForBoundsRect(QRectF(QPointF(0, 0), size));
    double width = 0, height = 0;
    // Fits by whichever side limits: size 1000 by 600 leaves 958 by 556, wider than 16:9 only if
    // its ratio exceeds a, so here width 958 and height int(958/1.778) = 539; results are
    // truncated to whole points and placed at the origin.
    if (c.width() / c.height() > a) {
        height = int(c.height());
        width = int(height * a);
    } else {
        width = int(c.width());
        height = int(width / a);
    }
    return QRectF(0, 0, width, height);
}

QRectF FWTScreenCaptureSourceWindowContentView::boundsRectWithMaximumSize(QSizeF size, double a) {
    return boundsRectForCaptureRect(captureRectWithMaximumBoundsSize(size, a));
}

QRectF FWTScreenCaptureSourceWindowContentView::minimumCaptureRectForCaptureRect(const QRectF& r) {
    // A 640 by 360 rectangle gives 250 by 140; one narrower than 250 keeps its own truncated
    // width.
    const double width = r.width() < 250 ? int(r.width()) : 250;
    return QRectF(0, 0, width, int(r.height() * width / r.width()));
}

double FWTScreenCaptureSourceWindowContentView::boundsAspectRatioForCaptureRect(const QRectF& c) {
    const QRectF b = boundsRectForCaptureRect(c);
    return b.width() / b.height();
}

double FWTScreenCaptureSourceWindowContentView::boundsHeightForBoundsWidth(double width, double a) {
    // Removes the side borders, derives the area height from the ratio and adds the top and bottom
    // borders: 682 at 16:9 gives 360 plus 44, so 404.
    return boundsHeightForCaptureHeight((width - LeftBorder - RightBorder) / a);
}

double FWTScreenCaptureSourceWindowContentView::boundsWidthForBoundsHeight(double height, double a) {
    return boundsWidthForCaptureWidth((height - BottomBorder - TopBorder) * a);
}

QRect FWTScreenCaptureSourceWindowContentView::captureRectInView() const {
    // Top-down view coordinates, so the top border comes first here: a 682 by 404 view gives
    // (21,20,640,360).
    return QRect(int(LeftBorder), int(TopBorder), width() - int(LeftBorder + RightBorder),
                 height() - int(TopBorder + BottomBorder));
}

void FWTScreenCaptureSourceWindowContentView::paintEvent(QPaintEvent*) {
    // The middle is cut out of the window by its shape; the border is drawn around it.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capture = captureRectInView();
    QPainterPath outside;
    outside.addRect(rect());
    QPainterPath hole;
    hole.addRect(capture);
    // The clip keeps the paint outside the hole, matching the window mask even where the mask is
    // not applied.
    painter.setClipPath(outside.subtracted(hole));
    painter.fillRect(rect(), QColor(40, 40, 40));
    // Half-pixel offsets centre the 1-pixel pens on pixel rows; the rounded border lies 19.5
    // pixels outside the area, the inner line just around it.
    const QRectF border = capture.adjusted(-19.5, -19.5, 19.5, 19.5);
    painter.setPen(QPen(QColor(255, 255, 255, 51), 1));
    painter.setBrush(QColor(0, 0, 0, 168));
    painter.drawRoundedRect(border, 6, 6);
    painter.setPen(QPen(QColor(255, 255, 255, 69), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(capture.adjusted(-0.5, -0.5, 0.5, 0.5));
}
