#pragma once

#include <QGradientStops>
#include <QWidget>

// A view that fills itself with a gradient, from the first stop at the bottom edge to the
// last at the top (the window background gradient and the document window's middle bar).
class DXGradientView : public QWidget {
    Q_OBJECT
public:
    explicit DXGradientView(QWidget* parent = nullptr);

    void setGradient(const QGradientStops& stops);
    QGradientStops gradient() const { return m_stops; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QGradientStops m_stops;
};
