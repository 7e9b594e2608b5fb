#pragma once

#include "DXTrackerTask.h"

// The start or end of a tracking session: an event of category "Device" labelled with the
// computer's model, with sc=start or sc=end.
class DXTrackerTaskSession : public DXTrackerTask {
public:
    static std::unique_ptr<DXTrackerTaskSession> taskWithType(const QString& type);
    // Null when the data has no type.
    static std::unique_ptr<DXTrackerTaskSession> taskWithData(const QVariantMap& data);

    QString type() const { return m_type; }

    QString className() const override { return QStringLiteral("DXTrackerTaskSession"); }
    QVariantMap data() const override;
    DXTrackerParameters POSTParameter() const override;

private:
    explicit DXTrackerTaskSession(QString type) : m_type(std::move(type)) {}
    QString m_type;
};
