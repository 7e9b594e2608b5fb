#pragma once

#include "Binding.h"
#include "Observation.h"

#include <QPainterPath>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

class FWTSwitchButtonCALayer;

// An on/off slide switch: a knob the user clicks or drags from one end of a rounded track to
// the other, over an "on" and an "off" background, drawn from seven images of the resources
// ("switch_border", "switch_knob_normal", "switch_knob_pressed", "switch_background_on",
// "switch_background_off", "switch_content_on", "switch_content_off").
//
// Bound with bind("value", model, keyPath, options), the switch follows the model without
// writing back, and a change by the user is written to the model (through the reverse of
// the binding's transformer, when it has one) and then sends the switch's action to its
// target once.
class FWTSwitch : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool on READ isOn WRITE setOn NOTIFY onChanged)
    Q_PROPERTY(QVariant onValue READ onValue WRITE setOnValue)
public:
    inline static const QString ValueBinding = QStringLiteral("value");

    explicit FWTSwitch(QWidget* parent = nullptr);
    ~FWTSwitch() override;

    bool isOn() const { return m_onValue; }
    void setOn(bool on) { setOn(on, false); }
    // Stores a new state, writes it through the "value" binding and shows it: with
    // `animated` the knob jumps to its place, without it moves there briefly.
    void setOn(bool on, bool animated);

    // The binding's way in: shows the model's state without writing anything back.
    QVariant onValue() const { return m_onValue; }
    void setOnValue(const QVariant& value);

    // Binds `binding` ("value") to the key path of `object`.
    void bind(const QString& binding, QObject* object, const QString& keyPath,
              const platform::BindingOptions& options = {});
    void unbind(const QString& binding);

    // The target and action sent after a change by the user (action chain conventions: the
    // target's slot named after the action's first keyword, with the switch as sender).
    void setTarget(QObject* target) { m_target = target; }
    QObject* target() const { return m_target; }
    void setAction(const QString& action) { m_action = action; }
    QString action() const { return m_action; }

    FWTSwitchButtonCALayer* buttonLayer() const { return m_buttonLayer; }
    // The outline that clips the track, for a switch of the current size.
    QPainterPath maskPath() const { return m_mask; }

    QSize sizeHint() const override { return QSize(50, 20); }

public slots:
    // The button layer's state changed (by the user): take it, write it through the "value"
    // binding and send the action.
    void switchButtonLayerChanged(FWTSwitchButtonCALayer* layer);

signals:
    void onChanged(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setupLayers();
    void coreAnimationDrawRect(const QRectF& rect);
    void applyAlpha();

    bool m_onValue = false;
    FWTSwitchButtonCALayer* m_buttonLayer = nullptr;
    QPainterPath m_mask;
    QPointer<QObject> m_target;
    QString m_action;
    platform::Observation m_onValueObservation;
};
