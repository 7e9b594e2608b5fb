#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <mutex>

class DXPTPDeviceInfo;

// One Canon device property as the camera's event lists describe it: its current value, the
// values it may take and, worked out from both, whether the host may change it.
//
// Values are read and replaced under a lock of the property's own, so a reader on another
// thread never sees a value half-written.
class DXPTPCanonProperty {
public:
    enum Permission : uint16_t {
        PermissionUnknown = 0,
        PermissionReadOnly = 1,
        PermissionReadWrite = 2,
        PermissionReadWriteArbitrary = 3,
    };

    DXPTPCanonProperty(uint16_t code, std::shared_ptr<DXPTPDeviceInfo> deviceInfo);
    static std::shared_ptr<DXPTPCanonProperty> propertyWithCode(uint16_t code,
                                                                std::shared_ptr<DXPTPDeviceInfo> deviceInfo);

    uint16_t propertyCode() const { return m_propertyCode; }
    QVariant currentValue() const;
    QVariant availableValues() const;
    uint16_t permission() const;
    const std::shared_ptr<DXPTPDeviceInfo>& deviceInfo() const { return m_deviceInfo; }

    // Store a value freshly parsed from an event list and recompute the permission. False for
    // an invalid value or for the value already stored: numbers are compared by value, other
    // values (text, bytes, lists) by identity, so a value parsed anew counts as an update.
    bool updateCurrentValueWithObject(const QVariant& value);
    bool updateAvailableValuesWithObject(const QVariant& value);

    static uint16_t permissionForCurrentValue(const QVariant& currentValue, const QVariant& availableValues);

    QString summaryString() const;
    QString description() const { return summaryString(); }

private:
    static bool isSameObject(const QVariant& stored, const QVariant& value);

    const uint16_t m_propertyCode;
    const std::shared_ptr<DXPTPDeviceInfo> m_deviceInfo;
    mutable std::mutex m_mutex;
    QVariant m_currentValue;
    QVariant m_availableValues;
    uint16_t m_permission = PermissionUnknown;
};
