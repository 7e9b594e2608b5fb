/*
 * Holds one camera property's current value and allowed values as QVariants and keeps a permission
 * derived from the two. Each change goes through one of two update methods, which skip invalid or
 * unchanged values and otherwise store the value and recompute the permission under the property's
 * mutex, so value and permission change together. The anonymous-namespace helpers test a
 * QVariant's exact meta type, and held() reads its payload without conversion; summaryString()
 * renders all three for logging.
 */
#include "DXPTPCanonProperty.h"

#include "DXPTPCodeConverter.h"

#include <QtEndian>

namespace {

bool isList(const QVariant& value) { return value.metaType() == QMetaType::fromType<QVariantList>(); }

bool isNumber(const QVariant& value) { return value.metaType() == QMetaType::fromType<uint>(); }

bool isData(const QVariant& value) { return value.metaType() == QMetaType::fromType<QByteArray>(); }

// The value held, without a copy (the caller checked its type).
template <typename T>
const T& held(const QVariant& value) {
    // Undefined if the variant holds another type; each caller tests the type first.
    return *static_cast<const T*>(value.constData());
}

} // namespace

DXPTPCanonProperty::DXPTPCanonProperty(uint16_t code, std::shared_ptr<DXPTPDeviceInfo> deviceInfo)
    : m_propertyCode(code), m_deviceInfo(std::move(deviceInfo)) {}

std::shared_ptr<DXPTPCanonProperty> DXPTPCanonProperty::propertyWithCode(uint16_t code,
                                                                         std::shared_ptr<DXPTPDeviceInfo> deviceInfo) {
    return std::make_shared<DXPTPCanonProperty>(code, std::move(deviceInfo));
}

QVariant DXPTPCanonProperty::currentValue() const {
    std::lock_guard guard(m_mutex);
    return m_currentValue;
}

QVariant DXPTPCanonProperty::availableValues() const {
    std::lock_guard guard(m_mutex);
    return m_availableValues;
}

uint16_t DXPTPCanonProperty::permission() const {
    std::lock_guard guard(m_mutex);
    return m_permission;
}

bool DXPTPCanonProperty::isSameObject(const QVariant& stored, const QVariant& value) {
    // An empty stored value has no meta type, so the first valid value always differs and is
    // stored.
    if (stored.metaType() != value.metaType()) {
        return false;
    }
    if (isNumber(value)) {
        return stored.toUInt() == value.toUInt();
    }
    // Implicitly shared values are "the same object" when they share their data.
    if (isData(value)) {
        return held<QByteArray>(stored).isSharedWith(held<QByteArray>(value));
    }
    if (value.metaType() == QMetaType::fromType<QString>()) {
        return held<QString>(stored).isSharedWith(held<QString>(value));
    }
    if (isList(value)) {
        return held<QVariantList>(stored).isSharedWith(held<QVariantList>(value));
    }
    // Any other type, including the null value of a record without payload, never matches, so such
    // a value is reported as updated every time.
    return false;
}

bool DXPTPCanonProperty::updateCurrentValueWithObject(const QVariant& value) {
    std::lock_guard guard(m_mutex);
    if (!value.isValid() || isSameObject(m_currentValue, value)) {
        return false;
    }
    m_currentValue = value;
    m_permission = permissionForCurrentValue(m_currentValue, m_availableValues);
    return true;
}

bool DXPTPCanonProperty::updateAvailableValuesWithObject(const QVariant& value) {
    std::lock_guard guard(m_mutex);
    if (!value.isValid() || isSameObject(m_availableValues, value)) {
        return false;
    }
    m_availableValues = value;
    m_permission = permissionForCurrentValue(m_currentValue, m_availableValues);
    return true;
}

uint16_t DXPTPCanonProperty::permissionForCurrentValue(const QVariant& current, const QVariant& available) {
    if (isData(available)) {
        const QByteArray data = available.toByteArray();
        // The first four bytes are read as a little-endian uint32; fewer than four bytes give read
        // only.
        const bool arbitrary = data.size() >= 4 && qFromLittleEndian<quint32>(data.constData()) == 7;
        return arbitrary ? PermissionReadWriteArbitrary : PermissionReadOnly;
    }
    // Null, number or empty available values end here as PermissionUnknown.
    if (!isList(available)) {
        return PermissionUnknown;
    }
    const QVariantList allowed = available.toList();
    if (allowed.isEmpty()) {
        return PermissionReadOnly;
    }
    // A current value that is not a list, such as a single number, counts as writable whenever the
    // allowed list has any entry.
    if (!isList(current)) {
        return PermissionReadWrite;
    }
    // Current entries may be numbers or lists of numbers, and one match is enough: allowed (1, 2,
    // 3) with current ((5, 2)) gives read write, with current ((5)) read only.
    for (const QVariant& entry : current.toList()) {
        const QVariantList inner = isList(entry) ? entry.toList() : QVariantList{entry};
        for (const QVariant& number : inner) {
            for (const QVariant& candidate : allowed) {
                if (candidate.toUInt() == number.toUInt()) {
                    return PermissionReadWrite;
                }
            }
        }
    }
    return PermissionReadOnly;
}

namespace {

QString valueText(const QVariant& value) {
    if (!value.isValid()) {
        return QStringLiteral("(null)");
    }
    // Bytes print as hex in angle brackets and lists recursively in parentheses, so a list of 1
    // and bytes 0A01 becomes "(1, <0a01>)".
    if (isData(value)) {
        return QStringLiteral("<%1>").arg(QString::fromLatin1(value.toByteArray().toHex()));
    }
    if (isList(value)) {
        QStringList parts;
        for (const QVariant& item : value.toList()) {
            parts.append(valueText(item));
        }
        return QStringLiteral("(%1)").arg(parts.join(QStringLiteral(", ")));
    }
    return value.toString();
}

} // namespace

QString DXPTPCanonProperty::summaryString() const {
    std::lock_guard guard(m_mutex);
    QString text =
        QStringLiteral("Property: %1\n")
            .arg(DXPTPCodeConverter::converterForPropertyCodes().nameForCode(m_propertyCode, m_deviceInfo.get()));
    // PermissionUnknown adds no permission line.
    switch (m_permission) {
    case PermissionReadOnly:
        text += QStringLiteral("\t\t\t   permission: read only\n");
        break;
    case PermissionReadWrite:
        text += QStringLiteral("\t\t\t   permission: read write\n");
        break;
    case PermissionReadWriteArbitrary:
        text += QStringLiteral("\t\t\t   permission: read write arbitrary\n");
        break;
    default:
        break;
    }
    // Numbers show in decimal and as their little-endian bytes: 256 prints as "256 (<00010000>)".
    if (isNumber(m_currentValue)) {
        QByteArray bytes(4, '\0');
        qToLittleEndian<quint32>(m_currentValue.toUInt(), bytes.data());
        text += QStringLiteral("\t\t\tcurrent value: %1 (<%2>)\n")
                    .arg(m_currentValue.toUInt())
                    .arg(QString::fromLatin1(bytes.toHex()));
    } else {
        text += QStringLiteral("\t\t\tcurrent value: %1\n").arg(valueText(m_currentValue));
    }
    return text + QStringLiteral("\t\t available values: %1").arg(valueText(m_availableValues));
}
