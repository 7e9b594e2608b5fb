/*
 * An on/off switch whose drawing, knob dragging and animation are done by an
 * FWTSwitchButtonCALayer, which reports back through switchButtonLayerChanged as its delegate. The
 * widget holds the state in m_onValue, forwards mouse events to the layer and clips its painting
 * to a rounded mask rebuilt on resize. Changes reported by the layer update the state, push it to
 * the bound model, emit onChanged and send the action; setOn pushes to the model without an
 * action; setOnValue, called by the observation that bind sets up, neither pushes back nor sends
 * an action.
 */
#include "FWTSwitch.h"

#include "ActionChain.h"
#include "BezierPathQuartzUtilities.h"
#include "DXBinding.h"
#include "FWTSwitchButtonCALayer.h"
#include "KeyPathObserver.h"
#include "Object.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

FWTSwitch::FWTSwitch(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Sized before setupLayers so the layer's frame and the mask use the final size; applyAlpha
    // comes last because it needs the layer.
    resize(sizeHint());
    setupLayers();
    applyAlpha();
}

FWTSwitch::~FWTSwitch() {
    // Ends the observation and the binding info and clears the delegate, so neither the model nor
    // the layer calls back into a switch that is being destroyed.
    m_onValueObservation.cancel();
    DXBinding::removeInfoForBinding(this, ValueBinding);
    if (m_buttonLayer) {
        m_buttonLayer->setDelegate(nullptr);
    }
}

void FWTSwitch::setupLayers() {
    m_buttonLayer = new FWTSwitchButtonCALayer(QRectF(QPointF(0, 0), QSizeF(size())), this);
    m_buttonLayer->setDelegate(this);
    connect(m_buttonLayer, &FWTSwitchButtonCALayer::needsDisplay, this, qOverload<>(&QWidget::update));
    m_buttonLayer->setNamedImageBorder(QStringLiteral("switch_border"));
    m_buttonLayer->setNamedImageKnobOn(QStringLiteral("switch_knob_normal"));
    m_buttonLayer->setNamedImageKnobPressed(QStringLiteral("switch_knob_pressed"));
    m_buttonLayer->setNamedImageBackgroundOn(QStringLiteral("switch_background_on"));
    m_buttonLayer->setNamedImageBackgroundOff(QStringLiteral("switch_background_off"));
    m_buttonLayer->setNamedImageContentOn(QStringLiteral("switch_content_on"));
    m_buttonLayer->setNamedImageContentOff(QStringLiteral("switch_content_off"));
    m_buttonLayer->setOn(m_onValue, true);
    coreAnimationDrawRect(QRectF(rect()));
}

void FWTSwitch::setOn(bool on, bool animated) {
    if (on == m_onValue) {
        return;
    }
    m_onValue = on;
    DXBinding::propagateValue(this, on, ValueBinding);
    m_buttonLayer->setOn(on, animated);
    emit onChanged(on);
}

void FWTSwitch::setOnValue(const QVariant& value) {
    // A null value counts as off. Nothing is propagated back to the model here, so a value coming
    // from the model is not written straight back to it.
    const bool on = !platform::isNil(value) && value.toBool();
    if (on == m_onValue) {
        return;
    }
    m_onValue = on;
    m_buttonLayer->setOn(on, true);
    emit onChanged(on);
}

void FWTSwitch::bind(const QString& binding, QObject* object, const QString& keyPath,
                     const platform::BindingOptions& options) {
    if (binding != ValueBinding || !object) {
        return;
    }
    // The model's value comes in plain through "onValue"; the options (a transformer) serve
    // only the way back.
    m_onValueObservation =
        platform::observe(object, keyPath, platform::ObservingOption::Initial | platform::ObservingOption::New,
                          [this](const QVariant&, const QVariant& newValue) { setOnValue(newValue); });
    DXBinding::setInfoForBinding(this, binding, DXBindingInfo{object, keyPath, options});
}

void FWTSwitch::unbind(const QString& binding) {
    if (binding != ValueBinding) {
        return;
    }
    m_onValueObservation.cancel();
    DXBinding::removeInfoForBinding(this, binding);
}

void FWTSwitch::switchButtonLayerChanged(FWTSwitchButtonCALayer* layer) {
    // A report of the state already held does nothing: no signal and no action.
    if (!layer || layer->isOn() == m_onValue) {
        return;
    }
    m_onValue = layer->isOn();
    DXBinding::propagateValue(this, m_onValue, ValueBinding);
    emit onChanged(m_onValue);
    if (m_target && !m_action.isEmpty()) {
        platform::ActionChain::invoke(m_target, m_action, QVariant::fromValue<QObject*>(this));
    }
}

void FWTSwitch::applyAlpha() {
    // Half opacity when disabled; changeEvent reapplies it on every change of the enabled state.
    m_buttonLayer->setOpacity(isEnabled() ? 1.0 : 0.5);
    update();
}

void FWTSwitch::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        applyAlpha();
    }
}

void FWTSwitch::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_buttonLayer->setFrame(QRectF(rect()));
    coreAnimationDrawRect(QRectF(rect()));
}

void FWTSwitch::coreAnimationDrawRect(const QRectF& rect) {
    // A track as round as the switch is high, one point in from the sides and the top.
    const qreal radius = height() * 0.5 + 2.0;
    QPainterPath outline;
    outline.addRoundedRect(QRectF(1, 0, rect.width() - 2, rect.height() - 1), radius, radius);
    m_mask = BezierPathQuartzUtilities::quartzPath(outline).value_or(QPainterPath());
}

void FWTSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_buttonLayer->paint(painter, m_mask);
}

void FWTSwitch::mousePressEvent(QMouseEvent* event) {
    if (!isEnabled() || event->button() != Qt::LeftButton) {
        return;
    }
    m_buttonLayer->mouseDown(event->position());
}

void FWTSwitch::mouseMoveEvent(QMouseEvent* event) {
    // A move event carries no button() of its own, so the held buttons() are checked instead.
    if (!isEnabled() || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    m_buttonLayer->mouseDragged(event->position());
}

void FWTSwitch::mouseReleaseEvent(QMouseEvent* event) {
    if (!isEnabled() || event->button() != Qt::LeftButton) {
        return;
    }
    m_buttonLayer->mouseUp(event->position());
}
