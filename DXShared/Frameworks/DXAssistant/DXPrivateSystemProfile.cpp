/*
 * Strips identifying entries from the system profiler's reports before rendering them as text.
 * cleaned walks nested maps and lists and drops each map entry whose key isPrivateKey accepts.
 * text feeds what remains to the profile's text form.
 */
#include "DXPrivateSystemProfile.h"

#include "DXSystemProfiler.h"
#include "SystemProfile.h"

namespace {

// Recurses through maps and lists, and dropping a key drops its whole subtree. Other values pass
// through unchanged.
QVariant cleaned(const QVariant& value) {
    if (value.typeId() == QMetaType::QVariantMap) {
        QVariantMap result;
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            if (!DXPrivateSystemProfile::isPrivateKey(it.key()))
                result.insert(it.key(), cleaned(it.value()));
        }
        return result;
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList result;
        for (const QVariant& item : value.toList())
            result << cleaned(item);
        return result;
    }
    return value;
}

} // namespace

namespace DXPrivateSystemProfile {

bool isPrivateKey(const QString& key) {
    // Matching ignores case and mostly looks for substrings, so "System_UUID" or "local_host_name"
    // are dropped too. Only "user_name" must match the whole key.
    const QString k = key.toLower();
    return k.contains(QLatin1String("serial_num")) || k.contains(QLatin1String("uuid"))
           || k.contains(QLatin1String("host_name")) || k.contains(QLatin1String("hostname"))
           || k == QLatin1String("user_name") || k.contains(QLatin1String("mac_address"))
           || k.contains(QLatin1String("ethernet_address")) || k.contains(QLatin1String("hardware_address"))
           || k.contains(QLatin1String("machine_id"));
}

QVariantList withoutPrivateData(const QVariantList& reports) { return cleaned(reports).toList(); }

QString text() {
    const auto reports = DXSystemProfiler::generateSystemProfileArray();
    if (!reports || reports->isEmpty())
        return QStringLiteral("No data provided by system profiler.");
    return platform::SystemProfile::text(withoutPrivateData(*reports));
}

} // namespace DXPrivateSystemProfile
