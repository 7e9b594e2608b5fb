#pragma once

#include "DXTrackerTask.h"

// A screen view: t=appview, cd=<screen name>.
class DXTrackerTaskAppView : public DXTrackerTask {
public:
    static std::unique_ptr<DXTrackerTaskAppView> taskWithScreenName(const QString& screenName);
    // Null when the data has no screen name.
    static std::unique_ptr<DXTrackerTaskAppView> taskWithData(const QVariantMap& data);

    QString screenName() const { return m_screenName; }

    QString className() const override { return QStringLiteral("DXTrackerTaskAppView"); }
    QVariantMap data() const override;
    DXTrackerParameters POSTParameter() const override;

private:
    explicit DXTrackerTaskAppView(QString screenName) : m_screenName(std::move(screenName)) {}
    QString m_screenName;
};
