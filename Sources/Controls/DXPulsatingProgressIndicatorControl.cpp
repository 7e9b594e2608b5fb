/*
 * Pulses an image by animating an opacity effect back and forth, and passes clicks to a target
 * through the action chain. startAnimation drops the opacity to 0 and starts a fade in. Each
 * fade's queued finished signal calls the opposite fade, so animatePulseIn and animatePulseOut
 * alternate until stopAniamtion clears the flag; fade then returns without starting another. One
 * QPropertyAnimation is reused for every fade.
 */
#include "DXPulsatingProgressIndicatorControl.h"

#include "ActionChain.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

DXPulsatingProgressIndicatorControl::DXPulsatingProgressIndicatorControl(QWidget* parent) : QWidget(parent) {
    m_opacity = new QGraphicsOpacityEffect(this);
    m_opacity->setOpacity(1.0);
    setGraphicsEffect(m_opacity);
    m_fade = new QPropertyAnimation(m_opacity, "opacity", this);
    m_fade->setDuration(FadeMilliseconds);
}

DXPulsatingProgressIndicatorControl::~DXPulsatingProgressIndicatorControl() {
    // Pulsing is switched off and the animation is unhooked from this control before it is
    // stopped.
    stopAniamtion();
    m_fade->disconnect(this);
    m_fade->stop();
}

void DXPulsatingProgressIndicatorControl::setImage(const QImage& image) {
    m_image = image;
    update();
}

void DXPulsatingProgressIndicatorControl::startAnimation() {
    if (m_isAnimating) {
        return;
    }
    m_isAnimating = true;
    m_opacity->setOpacity(0.0);
    animatePulseIn();
}

void DXPulsatingProgressIndicatorControl::stopAniamtion() { m_isAnimating = false; }

qreal DXPulsatingProgressIndicatorControl::opacity() const { return m_opacity->opacity(); }

bool DXPulsatingProgressIndicatorControl::isFading() const { return m_fade->state() == QAbstractAnimation::Running; }

void DXPulsatingProgressIndicatorControl::fade(qreal to, QEasingCurve::Type curve,
                                               void (DXPulsatingProgressIndicatorControl::*next)()) {
    if (!m_isAnimating) {
        return;
    }
    // Dropping the previous connection first leaves a single continuation per fade.
    m_fade->disconnect(this);
    m_fade->stop();
    // Starts from the current opacity, so a fade picks up where the last one stopped instead of
    // jumping.
    m_fade->setStartValue(m_opacity->opacity());
    m_fade->setEndValue(to);
    m_fade->setEasingCurve(curve);
    // Queued, so the next fade starts from the event loop after this one has fully finished, not
    // inside its finished signal.
    connect(m_fade, &QPropertyAnimation::finished, this, next, Qt::QueuedConnection);
    m_fade->start();
}

void DXPulsatingProgressIndicatorControl::animatePulseIn() {
    fade(1.0, QEasingCurve::InQuad, &DXPulsatingProgressIndicatorControl::animatePulseOut);
}

void DXPulsatingProgressIndicatorControl::animatePulseOut() {
    fade(0.0, QEasingCurve::OutQuad, &DXPulsatingProgressIndicatorControl::animatePulseIn);
}

void DXPulsatingProgressIndicatorControl::paintEvent(QPaintEvent*) {
    if (m_image.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSizeF size = m_image.size();
    // Scaled to fit while keeping proportions: a 100 x 50 image in a 40 x 40 widget becomes 40 x
    // 20, with 10 pixels above and below.
    size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), size);
    target.moveCenter(QRectF(rect()).center());
    painter.drawImage(target, m_image);
}

void DXPulsatingProgressIndicatorControl::mousePressEvent(QMouseEvent* event) {
    // Clicks are consumed only when both target and action are set; otherwise the base class
    // handles them.
    if (m_target && !m_action.isEmpty()) {
        platform::ActionChain::invoke(m_target, m_action, QVariant::fromValue<QObject*>(this));
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}
