/*
 * Creates session tasks from a type string or from saved data and stores only the type. Each task
 * is sent as an event hit with sc set to the type, category Device and the machine model as label.
 */
#include "DXTrackerTaskSession.h"

#include "DXTrackerConstants.h"
#include "DXTrackerSystemUtils.h"

std::unique_ptr<DXTrackerTaskSession> DXTrackerTaskSession::taskWithType(const QString& type) {
    return std::unique_ptr<DXTrackerTaskSession>(new DXTrackerTaskSession(type));
}

std::unique_ptr<DXTrackerTaskSession> DXTrackerTaskSession::taskWithData(const QVariantMap& data) {
    const QVariant type = data.value(kDXTrackerTaskSessionType);
    // An absent key gives an invalid QVariant, so both a missing type and a non-string type yield
    // null.
    if (type.typeId() != QMetaType::QString) {
        return nullptr;
    }
    return taskWithType(type.toString());
}

QVariantMap DXTrackerTaskSession::data() const { return {{kDXTrackerTaskSessionType, m_type}}; }

DXTrackerParameters DXTrackerTaskSession::POSTParameter() const {
    return {{QStringLiteral("t"), QStringLiteral("event")},
            {QStringLiteral("sc"), m_type},
            {QStringLiteral("ec"), QStringLiteral("Device")},
            {QStringLiteral("el"), DXTrackerSystemUtils::model()},
            {QStringLiteral("ev"), QStringLiteral("1")}};
}
