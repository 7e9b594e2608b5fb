/*
 * Builds event tasks and gives their saved and sent forms. An empty category, action or label is
 * left out of both forms, while the value is always included.
 */
#include "DXTrackerTaskEvent.h"

#include "DXTrackerConstants.h"

std::unique_ptr<DXTrackerTaskEvent> DXTrackerTaskEvent::taskWithCategory(const QString& category, const QString& action,
                                                                         const QString& label, quint64 value) {
    return std::unique_ptr<DXTrackerTaskEvent>(new DXTrackerTaskEvent(category, action, label, value));
}

std::unique_ptr<DXTrackerTaskEvent> DXTrackerTaskEvent::taskWithData(const QVariantMap& data) {
    // The saved value is read back as a 32-bit unsigned number.
    const quint32 value = quint32(data.value(kDXTrackerTaskEventValue).toULongLong());
    // Missing keys read as empty strings and a missing value reads as 0, so any saved dictionary
    // yields an event and this never returns null.
    return taskWithCategory(data.value(kDXTrackerTaskEventCategory).toString(),
                            data.value(kDXTrackerTaskEventAction).toString(),
                            data.value(kDXTrackerTaskEventLabel).toString(), value);
}

QVariantMap DXTrackerTaskEvent::data() const {
    // The value is stored even when it is 0, so a saved event always has a value entry.
    QVariantMap data{{kDXTrackerTaskEventValue, QVariant::fromValue<qint64>(qint64(m_value))}};
    if (!m_category.isEmpty())
        data.insert(kDXTrackerTaskEventCategory, m_category);
    if (!m_action.isEmpty())
        data.insert(kDXTrackerTaskEventAction, m_action);
    if (!m_label.isEmpty())
        data.insert(kDXTrackerTaskEventLabel, m_label);
    return data;
}

DXTrackerParameters DXTrackerTaskEvent::POSTParameter() const {
    DXTrackerParameters parameters{{QStringLiteral("t"), QStringLiteral("event")}};
    if (!m_category.isEmpty())
        parameters.append({QStringLiteral("ec"), m_category});
    if (!m_action.isEmpty())
        parameters.append({QStringLiteral("ea"), m_action});
    if (!m_label.isEmpty())
        parameters.append({QStringLiteral("el"), m_label});
    // ev is always sent, as "0" when the value is 0: an event with only a category and value 0
    // sends t=event&ec=...&ev=0.
    parameters.append({QStringLiteral("ev"), QString::number(m_value)});
    return parameters;
}
