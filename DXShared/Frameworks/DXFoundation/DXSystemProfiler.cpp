/*
 * Builds the system profile on demand. Each call reads the facts below the current root, turns
 * them into SystemProfile reports and serialises them as XML or text, and the other methods wrap
 * that output. The root folder is the only shared state and is guarded by a mutex.
 */
#include "DXSystemProfiler.h"

#include "DXLog.h"
#include "DXSystemInformation.h"
#include "PropertyList.h"

#include "Gestalt.h"
#include "SystemFacts.h"
#include "SystemProfile.h"

#include <mutex>

namespace {

std::mutex gRootLock;
QString gRoot = QStringLiteral("/");

// Returns a copy taken under the lock, so a concurrent setSystemRootForTesting cannot change the
// root while a profile is being built.
QString systemRoot() {
    std::lock_guard guard(gRootLock);
    return gRoot;
}

} // namespace

void DXSystemProfiler::setSystemRootForTesting(const QString& root) {
    std::lock_guard guard(gRootLock);
    gRoot = root.isEmpty() ? QStringLiteral("/") : root;
}

QByteArray DXSystemProfiler::createSystemProfileDataAsXML(bool xml) {
    const platform::SystemFacts facts(systemRoot());
    const platform::SystemProfile profile(facts);
    const QVariantList reports = profile.reports(platform::SystemProfile::standardDataTypes());
    if (!xml)
        return platform::SystemProfile::text(reports).toUtf8();
    platform::Error error;
    const QByteArray data = platform::PropertyList::toData(reports, platform::PropertyList::Format::Xml, &error);
    // An empty XML result is logged with the conversion's error; the text branch above returns
    // without logging.
    if (data.isEmpty() && sDomainLevel[127] >= 1) {
        DXLog(QStringLiteral("%s - Writing the system profile failed: %@"), __func__, error);
    }
    return data;
}

QString DXSystemProfiler::generateSystemProfileAsXML(bool xml) {
    const QByteArray data = createSystemProfileDataAsXML(xml);
    if (data.isEmpty())
        return QStringLiteral("No data provided by system profiler.");
    return QString::fromUtf8(data);
}

std::optional<QVariantList> DXSystemProfiler::generateSystemProfileArray() {
    // Round-trips through the XML form. Empty or unparsable data, or a root that is not an array,
    // is always logged and gives nullopt.
    const QByteArray data = createSystemProfileDataAsXML(true);
    platform::Error error;
    const auto plist = platform::PropertyList::fromData(data, &error);
    if (!plist || plist->typeId() != QMetaType::QVariantList) {
        DXLog(QStringLiteral("Error creating dict from system profile XML: %@"), error);
        return std::nullopt;
    }
    return plist->toList();
}

QString DXSystemProfiler::quickTimeVersionString() {
    int32_t word = 0;
    if (!platform::Gestalt::query(platform::Gestalt::QuickTimeVersion, &word) || word == 0) {
        return QStringLiteral("QuickTime not found.");
    }
    const uint32_t v = static_cast<uint32_t>(word);
    // The top byte is the major number and the next two nibbles are the minor and bug-fix numbers:
    // word 0x07608000 gives "7.6.0".
    return QStringLiteral("%1.%2.%3").arg(v >> 24).arg((v >> 20) & 0xF).arg((v >> 16) & 0xF);
}
