#pragma once

#include <QByteArray>
#include <QPointer>
#include <QSlider>
#include <QString>
#include <QVariant>

#include <memory>

class QMenu;

// A horizontal slider over a floating-point range (0 to 1 unless set) that remembers a
// default value and can be reset to it, and offers a one-item context menu whose title,
// target and action its owner chooses (a "Reset" item, for example).
//
// The default is typed: it is stored with a type code ("d" double, "f" float, "i" integer
// and int, "@" object and string) and a getter answers it only when asked with the type it
// was stored with; any other getter answers 0 or nothing. A slider without a default answers
// 0 or nothing from every getter.
//
// Target and action follow the action chain's conventions: an action such as "resetValue:"
// is a slot or invokable "resetValue" of the target, taking nothing, the sender as a QVariant
// or as a QObject pointer. The slider sends its own action after every change by the user.
class FWTSlider : public QSlider {
    Q_OBJECT
    Q_PROPERTY(double doubleValue READ doubleValue WRITE setDoubleValue NOTIFY doubleValueChanged USER true)
public:
    // The default as stored: a type code and the value.
    struct DefaultValue {
        QByteArray objCType; // empty when no default is set
        QVariant value;
    };

    explicit FWTSlider(QWidget* parent = nullptr);
    ~FWTSlider() override;

    // The range and the value, in floating point.
    double minValue() const { return m_minValue; }
    void setMinValue(double value);
    double maxValue() const { return m_maxValue; }
    void setMaxValue(double value);
    double doubleValue() const { return m_value; }
    void setDoubleValue(double value);
    float floatValue() const { return float(m_value); }
    void setFloatValue(float value) { setDoubleValue(value); }
    qint64 integerValue() const;
    void setIntegerValue(qint64 value) { setDoubleValue(double(value)); }
    int intValue() const { return int(integerValue()); }
    void setIntValue(int value) { setDoubleValue(value); }
    QVariant objectValue() const { return m_value; }
    // Numbers and numeric text set the value; anything else sets 0.
    void setObjectValue(const QVariant& value);
    QString stringValue() const { return QString::number(m_value); }
    void setStringValue(const QString& value);

    // The slider's own target and action, in one call.
    void setTarget(QObject* target, const QString& action);
    QObject* target() const { return m_target; }
    QString action() const { return m_action; }

    // The context menu's item.
    void setMenuItemTitle(const QString& title, QObject* target, const QString& action);
    QString menuItemTitle() const { return m_menuItemTitle; }
    void setMenuItemTitle(const QString& title) { m_menuItemTitle = title; }
    QObject* menuItemTarget() const { return m_menuItemTarget; }
    void setMenuItemTarget(QObject* target) { m_menuItemTarget = target; }
    QString menuItemAction() const { return m_menuItemAction; }
    void setMenuItemAction(const QString& action) { m_menuItemAction = action; }

    // A new menu with the one item when title, target and action are all set; else null.
    // Choosing the item sends the action to the target with the menu item (a QAction) as
    // sender.
    std::unique_ptr<QMenu> menuForEvent(QContextMenuEvent* event = nullptr);

    // Typed defaults.
    void setDefaultDoubleValue(double value);
    double defaultDoubleValue() const;
    void setDefaultFloatValue(float value);
    float defaultFloatValue() const;
    void setDefaultIntegerValue(qint64 value);
    qint64 defaultIntegerValue() const;
    void setDefaultIntValue(int value);
    int defaultIntValue() const;
    void setDefaultObjectValue(const QVariant& value);
    QVariant defaultObjectValue() const;
    void setDefaultStringValue(const QString& value);
    QString defaultStringValue() const;
    void setDefaultValue(const DefaultValue& value) { m_default = value; }
    DefaultValue defaultValue() const { return m_default; }

    // Sets the value to the default through the setter of the type.
    void resetToDefaultDoubleValue() { setDoubleValue(defaultDoubleValue()); }
    void resetToDefaultFloatValue() { setFloatValue(defaultFloatValue()); }
    void resetToDefaultIntegerValue() { setIntegerValue(defaultIntegerValue()); }
    void resetToDefaultIntValue() { setIntValue(defaultIntValue()); }
    void resetToDefaultObjectValue() { setObjectValue(defaultObjectValue()); }
    void resetToDefaultStringValue() { setStringValue(defaultStringValue()); }

signals:
    void doubleValueChanged(double value);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Steps of the underlying integer slider across the range.
    static constexpr int Resolution = 10000;
    void syncPosition();
    void positionMovedByUser(int position);

    double m_minValue = 0.0;
    double m_maxValue = 1.0;
    double m_value = 0.0;
    bool m_syncing = false;
    QPointer<QObject> m_target;
    QString m_action;
    QString m_menuItemTitle;
    QPointer<QObject> m_menuItemTarget;
    QString m_menuItemAction;
    DefaultValue m_default;
};
