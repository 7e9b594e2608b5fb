/*
 * Maps a double range onto the integer QSlider positions 0 to Resolution: syncPosition turns
 * m_value into a position, and positionMovedByUser turns any position change syncPosition did not
 * cause back into a value, emits doubleValueChanged and sends the action. m_syncing tells the two
 * apart, so positions set by syncPosition are not taken for user moves. Defaults are kept as a
 * type code plus a QVariant, and menuForEvent builds a new context menu for each event.
 */
#include "FWTSlider.h"

#include "ActionChain.h"
#include "Object.h"

#include <QContextMenuEvent>
#include <QMenu>

#include <algorithm>
#include <cmath>

namespace {
// Type codes of the stored default; the int setter shares the integer code and the string setter
// the object code.
const QByteArray DoubleType = QByteArrayLiteral("d");
const QByteArray FloatType = QByteArrayLiteral("f");
const QByteArray IntegerType = QByteArrayLiteral("i");
const QByteArray ObjectType = QByteArrayLiteral("@");
} // namespace

FWTSlider::FWTSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setRange(0, Resolution);
    connect(this, &QSlider::valueChanged, this, &FWTSlider::positionMovedByUser);
}

FWTSlider::~FWTSlider() = default;

void FWTSlider::setMinValue(double value) {
    m_minValue = value;
    // Re-clamps the value into the new range; syncPosition follows separately because the position
    // shifts with the range even when the value stays.
    setDoubleValue(m_value);
    syncPosition();
}

void FWTSlider::setMaxValue(double value) {
    m_maxValue = value;
    setDoubleValue(m_value);
    syncPosition();
}

void FWTSlider::setDoubleValue(double value) {
    const double low = std::min(m_minValue, m_maxValue);
    const double high = std::max(m_minValue, m_maxValue);
    value = std::clamp(value, low, high);
    // An equal value returns early, with no signal and no position update.
    if (value == m_value) {
        return;
    }
    m_value = value;
    syncPosition();
    emit doubleValueChanged(m_value);
}

// Cut toward zero: 2.7 gives 2 and -2.7 gives -2.
qint64 FWTSlider::integerValue() const { return qint64(std::trunc(m_value)); }

void FWTSlider::setObjectValue(const QVariant& value) {
    bool ok = false;
    const double number = platform::isNil(value) ? 0.0 : value.toDouble(&ok);
    setDoubleValue(ok ? number : 0.0);
}

void FWTSlider::setStringValue(const QString& value) { setDoubleValue(value.trimmed().toDouble()); }

void FWTSlider::syncPosition() {
    const double span = m_maxValue - m_minValue;
    // Example: range 0 to 1 and value 0.25 give position 2500; an empty range, with minimum equal
    // to maximum, pins position 0.
    const int position = span == 0.0 ? 0 : int(std::lround((m_value - m_minValue) / span * Resolution));
    m_syncing = true;
    setValue(position);
    m_syncing = false;
}

void FWTSlider::positionMovedByUser(int position) {
    if (m_syncing) {
        return;
    }
    // Example: range 10 to 20 and position 5000 give 15. This runs for any position change not
    // made by syncPosition, such as from the keyboard or the wheel.
    const double value = m_minValue + (m_maxValue - m_minValue) * double(position) / Resolution;
    if (value != m_value) {
        m_value = value;
        emit doubleValueChanged(m_value);
    }
    if (m_target && !m_action.isEmpty()) {
        platform::ActionChain::invoke(m_target, m_action, QVariant::fromValue<QObject*>(this));
    }
}

void FWTSlider::setTarget(QObject* target, const QString& action) {
    m_target = target;
    m_action = action;
}

void FWTSlider::setMenuItemTitle(const QString& title, QObject* target, const QString& action) {
    m_menuItemTitle = title;
    m_menuItemTarget = target;
    m_menuItemAction = action;
}

std::unique_ptr<QMenu> FWTSlider::menuForEvent(QContextMenuEvent*) {
    if (m_menuItemTitle.isEmpty() || !m_menuItemTarget || m_menuItemAction.isEmpty()) {
        return nullptr;
    }
    auto menu = std::make_unique<QMenu>();
    QAction* item = menu->addAction(m_menuItemTitle);
    // Copies fix the target and action at the time the menu is built; the QPointer lets a target
    // destroyed meanwhile be skipped, and the item as context ends the connection along with the
    // item.
    QPointer<QObject> target = m_menuItemTarget;
    const QString action = m_menuItemAction;
    connect(item, &QAction::triggered, item, [item, target, action] {
        if (target) {
            platform::ActionChain::invoke(target, action, QVariant::fromValue<QObject*>(item));
        }
    });
    return menu;
}

void FWTSlider::contextMenuEvent(QContextMenuEvent* event) {
    std::unique_ptr<QMenu> menu = menuForEvent(event);
    if (!menu) {
        QSlider::contextMenuEvent(event);
        return;
    }
    // exec blocks until the menu closes; the unique_ptr then deletes the menu together with its
    // item.
    menu->exec(event->globalPos());
}

void FWTSlider::setDefaultDoubleValue(double value) { m_default = {DoubleType, value}; }

double FWTSlider::defaultDoubleValue() const {
    return m_default.objCType == DoubleType ? m_default.value.toDouble() : 0.0;
}

void FWTSlider::setDefaultFloatValue(float value) { m_default = {FloatType, value}; }

float FWTSlider::defaultFloatValue() const {
    return m_default.objCType == FloatType ? m_default.value.toFloat() : 0.0f;
}

void FWTSlider::setDefaultIntegerValue(qint64 value) { m_default = {IntegerType, qlonglong(value)}; }

qint64 FWTSlider::defaultIntegerValue() const {
    return m_default.objCType == IntegerType ? m_default.value.toLongLong() : 0;
}

void FWTSlider::setDefaultIntValue(int value) { m_default = {IntegerType, qlonglong(value)}; }

int FWTSlider::defaultIntValue() const { return int(defaultIntegerValue()); }

void FWTSlider::setDefaultObjectValue(const QVariant& value) { m_default = {ObjectType, value}; }

QVariant FWTSlider::defaultObjectValue() const {
    return m_default.objCType == ObjectType ? m_default.value : QVariant();
}

void FWTSlider::setDefaultStringValue(const QString& value) { m_default = {ObjectType, value}; }

QString FWTSlider::defaultStringValue() const {
    // Only a variant holding exactly a QString answers; a number stored through
    // setDefaultObjectValue gives an empty string.
    if (m_default.objCType != ObjectType || m_default.value.typeId() != QMetaType::QString) {
        return {};
    }
    return m_default.value.toString();
}
