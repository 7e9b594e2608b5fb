#pragma once
// The tilt-shift handles the compositor draws over the live picture while the tilt-shift
// panel is in set-up mode: two focus points that set the line of the sharp band and two blur
// handles, one each side of the band's centre, whose distance from the line sets how far the
// blur reaches. The user's drags become the published vectorOne, vectorTwo (the focus points
// normalised, y from the bottom) and blurDistance (0.5 … 3.5), which the compositor copies to
// the panel.
//
// Points live in the inputs "p1x" … "p4y" in movie pixels (y from the top); point width 16.
// Focus points are kept at least 100 movie pixels apart.
#include "FWTQuartzCompositionTextureGenerator.h"

#include "Object.h"

class FWTTiltShiftOverlayTextureGenerator : public platform::Object, public FWTQuartzCompositionTextureGenerator {
    Q_OBJECT
    Q_PROPERTY(double blurDistance READ blurDistance WRITE setBlurDistance)
    Q_PROPERTY(QPointF vectorOne READ vectorOne WRITE setVectorOne)
    Q_PROPERTY(QPointF vectorTwo READ vectorTwo WRITE setVectorTwo)

public:
    static constexpr double MinimumFocusDistance = 100.0;
    static constexpr double MinimumHandleHeight = 30.0;

    explicit FWTTiltShiftOverlayTextureGenerator(QObject* parent = nullptr);

    // --- the maths (movie pixels) ---
    // 0.7 of the movie height.
    double maxHeightValueForBlurHandles() const;
    // (maxH − 30)/3·(b − 0.5) + 30.
    double heightValueForBlurHandles() const;
    QPointF desiredPointForBlurHandleOne() const;
    QPointF desiredPointForBlurHandleTwo() const;
    void calculateBlurHandlePositions();
    // Sets blurDistance from the distance of q to the focus line, limited to [30, maxH].
    void calculateBlurHandleHeightForMousePosition(QPointF q);
    // The focus point P kept 100 px from Q, towards the mouse L; (FLT_MAX, FLT_MAX) when P
    // and Q coincide (the point stays where it was).
    QPointF modifiedDestinationPointForPoint(QPointF p, QPointF q, QPointF mouseLoc, const QRectF& movieRect) const;
    static bool isValidAnchorPoint(QPointF point, const QRectF& rect, double margin);
    // Places the handles from stored values. Vectors outside [0, 1], not finite, or landing
    // on one point fall back to (0.2, 0.2) and (0.8, 0.8).
    void restoreInterfaceWithVectorOne(QPointF one, QPointF two, double blurDistance);

    QPointF pointOne() const { return point(1); }
    void setPointOne(QPointF p);
    QPointF pointTwo() const { return point(2); }
    void setPointTwo(QPointF p);
    QPointF pointThree() const { return point(3); }
    void setPointThree(QPointF p) { setPoint(3, p); }
    QPointF pointFour() const { return point(4); }
    void setPointFour(QPointF p) { setPoint(4, p); }

    bool isDraggingPointOne() const { return m_drag[0]; }
    bool isDraggingPointTwo() const { return m_drag[1]; }
    bool isDraggingPointThree() const { return m_drag[2]; }
    bool isDraggingPointFour() const { return m_drag[3]; }

    double blurDistance() const { return m_blurDistance; }
    void setBlurDistance(double distance) { setKeyValue(QStringLiteral("blurDistance"), m_blurDistance, distance); }
    QPointF vectorOne() const { return m_vectorOne; }
    void setVectorOne(QPointF v) { setKeyValue(QStringLiteral("vectorOne"), m_vectorOne, v); }
    QPointF vectorTwo() const { return m_vectorTwo; }
    void setVectorTwo(QPointF v) { setKeyValue(QStringLiteral("vectorTwo"), m_vectorTwo, v); }

    // --- mouse ---
    bool mouseDownWithEvent(QMouseEvent* event, QPointF position, const QRectF& bounds,
                            const QRectF& movieRect) override;
    bool mouseDraggedWithEvent(QMouseEvent* event, QPointF position, const QRectF& bounds,
                               const QRectF& movieRect) override;
    void mouseUpWithEvent(QMouseEvent* event) override;
    bool isDraggingAPoint() const override { return m_drag[0] || m_drag[1] || m_drag[2] || m_drag[3]; }

protected:
    void paintOverlay(QPainter& painter, QSizeF renderSize) override;

private:
    QPointF point(int n) const;
    void setPoint(int n, QPointF p);

    bool m_drag[4] = {false, false, false, false};
    double m_blurDistance = 1.0;
    QPointF m_vectorOne;
    QPointF m_vectorTwo;
};
