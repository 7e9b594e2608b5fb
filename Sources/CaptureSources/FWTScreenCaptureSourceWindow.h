#pragma once
// The frame around the captured screen area: a frameless window that stays above the
// others and never takes the focus, whose middle is cut out of it by an X shape mask (so
// no compositor is needed and the frame is never in its own picture). The user moves it by
// its border, with snapping to the screen's edges (not while Control is held) and never
// letting the captured area leave the screen, and resizes it by its outer edge.
#include "FWTScreenCaptureSourceWindowContentView.h"

#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

class FWTScreenCaptureSourceWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr double SnapDistance = 20;

    FWTScreenCaptureSourceWindow();

    FWTScreenCaptureSourceWindowContentView* contentView() const { return m_contentView; }
    QLabel* titleField() const { return m_title; }
    QLabel* positionField() const { return m_position; }
    QLabel* dimensionField() const { return m_dimension; }
    QToolButton* closeButton() const { return m_close; }

    // Where a drag puts the window: `frame` is the window moved to the pointer, `screen` the
    // screen's frame, both in y-up desktop coordinates. Snaps unless `control`; always keeps
    // the captured area on the screen.
    static QRectF draggedFrame(QRectF frame, const QRectF& screen, bool control);
    // A frame whose captured area would leave the screen is refused (the current stays).
    static bool isFrameAllowed(const QRectF& frame, const QRectF& screen);

    // Sets the frame (Qt's top-left coordinates) and cuts the middle out.
    void setFrame(const QRect& frame);

signals:
    void moved();
    void resized();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateShape();
    QRectF screenFrameYUp() const;
    double desktopHeight() const;

    QPointer<FWTScreenCaptureSourceWindowContentView> m_contentView;
    QPointer<QLabel> m_title, m_position, m_dimension;
    QPointer<QToolButton> m_close;
    QPoint m_initialLocation;
    bool m_resizing = false;
    QSize m_initialSize;
    QPoint m_pressGlobal;
};
