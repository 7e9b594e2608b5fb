#pragma once

#include <QGradientStops>
#include <QWidget>

// The bar between the compositor and the timeline: a grey gradient under the sidebar
// texture, a dark and a light line along the top and a dark line along the bottom.
class QVMidBarView : public QWidget {
    Q_OBJECT
public:
    explicit QVMidBarView(QWidget* parent = nullptr);

    // Top to bottom; empty until first drawn, then the default unless one was set.
    QGradientStops gradient() const { return m_gradient; }
    void setGradient(const QGradientStops& gradient);

    static QGradientStops defaultGradient();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QGradientStops m_gradient;
};
