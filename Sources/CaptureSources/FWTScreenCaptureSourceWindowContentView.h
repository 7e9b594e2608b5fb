#pragma once
// The frame window's content: a dark rounded border around a see-through middle that is
// exactly the captured area, and the geometry between the window's bounds and that area
// (21 points left and right, 24 below and 20 above it). Rectangles here are in the
// desktop's y-up sense of the source: origin at the lower left.
#include <QRectF>
#include <QWidget>

class FWTScreenCaptureSourceWindowContentView : public QWidget {
    Q_OBJECT
public:
    static constexpr double LeftBorder = 21, RightBorder = 21, BottomBorder = 24, TopBorder = 20;

    explicit FWTScreenCaptureSourceWindowContentView(QWidget* parent = nullptr);

    static QRectF captureRectForBoundsRect(const QRectF& bounds);
    static QRectF boundsRectForCaptureRect(const QRectF& capture);
    // The largest captured area of that aspect ratio whose window fits the size.
    static QRectF captureRectWithMaximumBoundsSize(QSizeF size, double aspectRatio);
    static QRectF boundsRectWithMaximumSize(QSizeF size, double aspectRatio);
    // 250 points wide (or narrower when the rectangle is), with the rectangle's shape.
    static QRectF minimumCaptureRectForCaptureRect(const QRectF& capture);
    static double boundsAspectRatioForCaptureRect(const QRectF& capture);
    static double boundsWidthForCaptureWidth(double width) { return width + LeftBorder + RightBorder; }
    static double boundsHeightForCaptureHeight(double height) { return height + BottomBorder + TopBorder; }
    static double boundsHeightForBoundsWidth(double width, double aspectRatio);
    static double boundsWidthForBoundsHeight(double height, double aspectRatio);

    // The captured area inside this view, in the view's own (top-left) coordinates.
    QRect captureRectInView() const;
    double captureRectAspectRatio() const { return m_captureRectAspectRatio; }
    void setCaptureRectAspectRatio(double ratio) { m_captureRectAspectRatio = ratio; }
    QSizeF originalCaptureRectSize() const { return m_originalCaptureRectSize; }
    void setOriginalCaptureRectSize(QSizeF size) { m_originalCaptureRectSize = size; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_captureRectAspectRatio = 0;
    QSizeF m_originalCaptureRectSize{0, 0};
};
