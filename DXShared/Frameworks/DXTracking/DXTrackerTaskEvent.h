/*
 * Declares the event hit. An event task holds a category, action, label and numeric value, and
 * comes either from those four values or from its saved dictionary. It can save itself back
 * through data() and turn into form parameters through POSTParameter(). The constructor is
 * private, so instances come only from the two factories.
 */
#pragma once

#include "DXTrackerTask.h"

// An event: t=event with ec, ea and el when not empty, and ev.
class DXTrackerTaskEvent : public DXTrackerTask {
public:
    static std::unique_ptr<DXTrackerTaskEvent> taskWithCategory(const QString& category, const QString& action,
                                                                const QString& label, quint64 value);
    static std::unique_ptr<DXTrackerTaskEvent> taskWithData(const QVariantMap& data);

    QString category() const { return m_category; }
    QString action() const { return m_action; }
    QString label() const { return m_label; }
    quint64 value() const { return m_value; }

    QString className() const override { return QStringLiteral("DXTrackerTaskEvent"); }
    QVariantMap data() const override;
    DXTrackerParameters POSTParameter() const override;

private:
    DXTrackerTaskEvent(QString category, QString action, QString label, quint64 value)
        : m_category(std::move(category)), m_action(std::move(action)), m_label(std::move(label)), m_value(value) {}
    QString m_category;
    QString m_action;
    QString m_label;
    quint64 m_value;
};
