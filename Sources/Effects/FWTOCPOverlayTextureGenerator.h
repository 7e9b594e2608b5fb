#pragma once
// The remote camera's focus and exposure markers over the live picture while its settings
// mode is on. The user drags them to choose where the camera focuses and meters; the
// camera's own reports move them; a marker flashes for half a second when the camera reports
// a new focus or exposure setting. Positions are kept in movie pixels (inputs
// "focusPointX/Y", "exposurePointX/Y", y from the top) and as points of interest normalised
// to 0 … 1, which the compositor sends to the camera. Margin 0: markers stop at the edge.
//
// Points reported by the camera come from the network: non-finite ones are dropped and the
// rest clamped to [0, 1].
#include "FWTQuartzCompositionTextureGenerator.h"

#include "Object.h"

#include <QImage>

#include <functional>

class FWTOCPOverlayTextureGenerator : public platform::Object, public FWTQuartzCompositionTextureGenerator {
    Q_OBJECT
    Q_PROPERTY(QPointF focusPointOfInterest READ focusPointOfInterest WRITE setFocusPointOfInterest)
    Q_PROPERTY(QPointF exposurePointOfInterest READ exposurePointOfInterest WRITE setExposurePointOfInterest)
    Q_PROPERTY(QPointF focusPoint READ focusPoint WRITE setFocusPoint)
    Q_PROPERTY(QPointF exposurePoint READ exposurePoint WRITE setExposurePoint)

public:
    static constexpr double FlashSeconds = 0.5;
    using Clock = std::function<double()>;

    explicit FWTOCPOverlayTextureGenerator(QObject* parent = nullptr);

    void setClock(Clock clock) { m_clock = std::move(clock); }
    float margin() const override { return 0.0f; }

    // The marker images; null ones fall back to drawn markers of the default size.
    void setMarkerImages(const QImage& focusInactive, const QImage& focusActive, const QImage& exposureInactive,
                         const QImage& exposureActive);
    // Width of a marker's active image in movie pixels.
    double focusMarkerWidth() const;
    double exposureMarkerWidth() const;

    bool isFocusSupported() const { return m_focusSupported; }
    void setFocusSupported(bool supported);

    QPointF focusPoint() const;
    void setFocusPoint(QPointF point);
    QPointF exposurePoint() const;
    void setExposurePoint(QPointF point);
    QPointF focusPointOfInterest() const { return m_focusPointOfInterest; }
    void setFocusPointOfInterest(QPointF poi) {
        setKeyValue(QStringLiteral("focusPointOfInterest"), m_focusPointOfInterest, poi);
    }
    QPointF exposurePointOfInterest() const { return m_exposurePointOfInterest; }
    void setExposurePointOfInterest(QPointF poi) {
        setKeyValue(QStringLiteral("exposurePointOfInterest"), m_exposurePointOfInterest, poi);
    }

    // The camera's reports (normalised). False when the report was dropped or changed nothing.
    bool updateWithFocusPointOfInterest(QPointF poi);
    bool updateWithExposurePointOfInterest(QPointF poi);
    // Splits coinciding markers half a marker either side; true when it did.
    bool readjustPointsOfInterestIfNecessary();

    void flashFocusImage();
    void flashExposureImage();
    bool isFlashingFocusImage() const { return m_flashingFocus; }
    bool isFlashingExposureImage() const { return m_flashingExposure; }
    bool isDraggingFocusPoint() const { return m_dragFocus; }
    bool isDraggingExposurePoint() const { return m_dragExposure; }

    bool mouseDownWithEvent(QMouseEvent* event, QPointF position, const QRectF& bounds,
                            const QRectF& movieRect) override;
    bool mouseDraggedWithEvent(QMouseEvent* event, QPointF position, const QRectF& bounds,
                               const QRectF& movieRect) override;
    void mouseUpWithEvent(QMouseEvent* event) override;
    bool isDraggingAPoint() const override { return m_dragFocus || m_dragExposure; }

    // Ends flashes older than half a second, then paints when needed.
    bool renderForMovieRect(const QRectF& r);

protected:
    void paintOverlay(QPainter& painter, QSizeF renderSize) override;

private:
    // Non-finite → nothing; else clamped to [0, 1].
    static std::optional<QPointF> checkedPointOfInterest(QPointF poi);
    bool updateWithPointOfInterest(QPointF poi, bool focus);
    double now() const { return m_clock(); }

    Clock m_clock;
    bool m_dragFocus = false;
    bool m_dragExposure = false;
    bool m_flashingFocus = false;
    bool m_flashingExposure = false;
    bool m_focusSupported = false;
    double m_flashFocusStart = 0;
    double m_flashExposureStart = 0;
    QPointF m_focusPointOfInterest;
    QPointF m_exposurePointOfInterest;
    QImage m_focusInactive, m_focusActive, m_exposureInactive, m_exposureActive;
};
