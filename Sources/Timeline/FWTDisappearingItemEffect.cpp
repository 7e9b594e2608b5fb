/*
 * Draws the puff shown where items disappear. show creates a Puff window centred on a screen
 * point. A 250 ms animation moves m_progress from 0 to 1 and repaints on each step, and the window
 * closes and deletes itself when the animation finishes.
 */
#include "FWTDisappearingItemEffect.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

#include <cmath>

namespace {

class Puff : public QWidget {
public:
    // The window has no parent, so it is its own top-level window. It is frameless, shown as a
    // tool tip, and lets input pass through.
    explicit Puff(int side) : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        // With this attribute, the close at the end of the animation also deletes the widget, and
        // the animation, as its child, goes with it.
        setAttribute(Qt::WA_DeleteOnClose);
        resize(side, side);
        auto* animation = new QVariantAnimation(this);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setDuration(250);
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_progress = v.toDouble();
            update();
        });
        connect(animation, &QVariantAnimation::finished, this, &QWidget::close);
        animation->start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QPointF c = QRectF(rect()).center();
        const double full = width() / 2.0;
        // Five billows drift outwards and fade.
        for (int k = 0; k < 5; ++k) {
            // The five billows sit 72° apart, turned by 0.3 radians.
            const double angle = k * 2 * M_PI / 5 + 0.3;
            // At progress 0 every billow is at the centre, with radius 0.3 of half the side and
            // alpha 0.85. At progress 1 each is 0.35 of half the side out, with radius 0.6 and
            // alpha 0. For side 60 that ends at 10.5 out with radius 18.
            const double distance = full * 0.35 * m_progress;
            const double radius = full * (0.3 + 0.3 * m_progress);
            const QPointF at = c + QPointF(std::cos(angle) * distance, std::sin(angle) * distance);
            p.setBrush(QColor::fromRgbF(0.93f, 0.93f, 0.93f, float(0.85 * (1 - m_progress))));
            p.drawEllipse(at, radius, radius);
        }
    }

private:
    double m_progress = 0;
};

} // namespace

QWidget* FWTDisappearingItemEffect::show(QPoint globalCentre, int side) {
    auto* puff = new Puff(side);
    // Moves the top-left corner so the centre lands on globalCentre. Odd sides round down: side 61
    // moves by 30.
    puff->move(globalCentre - QPoint(side / 2, side / 2));
    puff->show();
    return puff;
}
