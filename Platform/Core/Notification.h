#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace platform {

// One posted notification: its name, the object that posted it (may be null) and details.
struct Notification {
    QString name;
    QObject* object = nullptr;
    QVariantMap userInfo;
};

} // namespace platform
