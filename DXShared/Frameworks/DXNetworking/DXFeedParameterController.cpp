/*
 * Builds the ordered list of parameters the update check sends. Small helpers read the system
 * profile (or a provider installed by tests), the machine id files and the preferred language.
 * parameter() wraps each value in the four-key dictionary. feedParametersForUpdater assembles
 * entries in a fixed order and drops any whose value is missing. The two testing overrides are
 * globals guarded by one mutex, and readers copy them before use.
 */
#include "DXFeedParameterController.h"

#include "Bundle.h"
#include "DXSystemProfiler.h"
#include "InfoPlist.h"
#include "UserDefaults.h"
#include "Whirlpool_Hash.h"

#include <QFile>
#include <QLocale>

#include <mutex>

namespace {

// Guards both testing globals; readers copy a value under the lock and use it after releasing it.
std::mutex gTestingMutex;
std::function<std::optional<QVariantList>()> gProfileProvider;
QString gMachineIdPath;

std::optional<QVariantList> systemProfile() {
    std::function<std::optional<QVariantList>()> provider;
    {
        std::lock_guard lock(gTestingMutex);
        // The provider is copied so that it runs outside the lock; a provider that calls the
        // setter therefore cannot deadlock.
        provider = gProfileProvider;
    }
    // With no provider set, the real profiler runs. A provider may return nullopt, which the
    // caller treats as an empty profile.
    return provider ? provider() : DXSystemProfiler::generateSystemProfileArray();
}

// A test path replaces both system paths rather than being tried first. At most 256 bytes are read
// and trimmed; an unreadable or blank file moves on to the next path, and when none yields an id
// the result is an empty string.
QString readMachineId() {
    QStringList paths;
    {
        std::lock_guard lock(gTestingMutex);
        if (!gMachineIdPath.isEmpty()) {
            paths << gMachineIdPath;
        }
    }
    if (paths.isEmpty()) {
        paths << QStringLiteral("/etc/machine-id") << QStringLiteral("/var/lib/dbus/machine-id");
    }
    for (const QString& path : paths) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QString id = QString::fromLatin1(file.read(256)).trimmed();
            if (!id.isEmpty()) {
                return id;
            }
        }
    }
    return QString();
}

// Only invalid, null or empty-string values count as missing; a numeric zero or false is kept.
bool isMissing(const QVariant& value) {
    return !value.isValid() || value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
}

// The profile is a list of reports, each tagged with "_dataType". The result is the first entry of
// the matching report's "_items", or an empty map when there is no such report or it has no items.
QVariantMap firstItemOfReport(const QVariantList& profile, const QString& dataType) {
    const QVariantMap report = DXFeedParameterController::dictFromArray(profile, QStringLiteral("_dataType"), dataType);
    const QVariantList items = report.value(QStringLiteral("_items")).toList();
    return items.isEmpty() ? QVariantMap() : items.first().toMap();
}

// The first entry of the AppleLanguages default takes precedence; otherwise the system's first UI
// language is used, and an empty string results when both lists are empty.
QString preferredLanguage() {
    const QStringList languages =
        platform::UserDefaults::standardUserDefaults().stringArrayForKey(QStringLiteral("AppleLanguages"));
    if (!languages.isEmpty()) {
        return languages.first();
    }
    // Nothing sets that default on this system: the desktop's language list says it.
    const QStringList system = QLocale::system().uiLanguages();
    return system.isEmpty() ? QString() : system.first();
}

} // namespace

DXFeedParameterController::DXFeedParameterController() = default;

// parameter() reads these keys by index, so reordering them would swap the fields of every
// dictionary.
QStringList DXFeedParameterController::profileDictKeys() const {
    return {QStringLiteral("key"), QStringLiteral("displayKey"), QStringLiteral("value"),
            QStringLiteral("displayValue")};
}

// When no displayValue is given (an invalid QVariant), the value itself is shown.
QVariantMap DXFeedParameterController::parameter(const QString& key, const QString& displayKey, const QVariant& value,
                                                 const QVariant& displayValue) const {
    const QStringList keys = profileDictKeys();
    return {{keys[0], key},
            {keys[1], displayKey},
            {keys[2], value},
            {keys[3], displayValue.isValid() ? displayValue : value}};
}

// The choice is made at compile time; when both macros are defined, the seeding build wins.
DXFeedType DXFeedParameterController::buildFeedType() {
#if defined(FW_SEEDING_BUILD)
    return DXFeedTypeSeeding;
#elif defined(FW_BETA_BUILD)
    return DXFeedTypeBeta;
#else
    return DXFeedTypeFinal;
#endif
}

// The user default can only turn a final build into beta; a seeding or beta build keeps its type.
// The value sent is the enum's number (1, 2 or 4), and the text becomes displayValue.
QVariantMap DXFeedParameterController::feedTypeDescription() const {
    DXFeedType type = buildFeedType();
    if (type == DXFeedTypeFinal
        && platform::UserDefaults::standardUserDefaults().boolForKey(DXSoftwareUpdateBetaVersionKey)) {
        type = DXFeedTypeBeta;
    }
    const QString text = type == DXFeedTypeSeeding ? QStringLiteral("Seeding version")
                         : type == DXFeedTypeBeta  ? QStringLiteral("Beta release")
                                                   : QStringLiteral("Final release");
    return parameter(QStringLiteral("feedtype"), QStringLiteral("Application Type"), int(type), text);
}

// The key must be present, so an element that lacks it never matches a search for an invalid
// value.
QVariantMap DXFeedParameterController::dictFromArray(const QVariantList& array, const QString& key,
                                                     const QVariant& value) {
    for (const QVariant& element : array) {
        const QVariantMap dictionary = element.toMap();
        if (dictionary.contains(key) && dictionary.value(key) == value) {
            return dictionary;
        }
    }
    return QVariantMap();
}

// The bundle identifier is the key and the machine id the message. An unreadable machine id yields
// an empty string, which feedParametersForUpdater then drops as missing.
QString DXFeedParameterController::computerIdentifier() {
    const QString machineId = readMachineId();
    if (machineId.isEmpty()) {
        return QString();
    }
    const QString key = platform::Bundle::mainBundle()->bundleIdentifier();
    return Whirlpool_Hash::keyedWhirlpoolHash(key.toUtf8(), machineId.toUtf8());
}

QVariantList DXFeedParameterController::feedParametersForUpdater(const QObject* /*updater*/,
                                                                 bool sendingSystemProfile) const {
    QVariantList parameters;
    // Every entry passes through add, so empty hashes, versions or profile fields never appear in
    // the list.
    const auto add = [&](const QVariantMap& p) {
        if (!isMissing(p.value(QStringLiteral("value")))) {
            parameters.append(p);
        }
    };
    // Without the profile the list holds at most six entries: appName, appVersion, lang,
    // versionString, locale, feedtype. With the profile the first three are left out, and
    // qtVersion, ID, hardware and graphics entries follow feedtype.
    if (!sendingSystemProfile) {
        add(parameter(QStringLiteral("appName"), QStringLiteral("Application Name"), InfoPlist::localizedBundleName()));
        add(parameter(QStringLiteral("appVersion"), QStringLiteral("Application Version"), InfoPlist::bundleVersion()));
        add(parameter(QStringLiteral("lang"), QStringLiteral("Preferred Language"), preferredLanguage()));
    }
    add(parameter(QStringLiteral("versionString"), QStringLiteral("Version No."), InfoPlist::shortVersionString()));
    add(parameter(QStringLiteral("locale"), QStringLiteral("Region"), QLocale::system().name()));
    add(feedTypeDescription());
    if (!sendingSystemProfile) {
        return parameters;
    }

    add(parameter(QStringLiteral("qtVersion"), QStringLiteral("QuickTime Version"),
                  DXSystemProfiler::quickTimeVersionString()));
    add(parameter(QStringLiteral("ID"), QStringLiteral("UUID"), computerIdentifier()));

    // A provider or profiler returning nullopt leaves an empty profile, so no hardware or graphics
    // entries are added.
    const QVariantList profile = systemProfile().value_or(QVariantList());
    const QVariantMap hardware = firstItemOfReport(profile, QStringLiteral("SPHardwareDataType"));
    if (!hardware.isEmpty()) {
        const QVariant processors = hardware.value(QStringLiteral("number_processors"));
        // Checking validity first keeps an absent count from being sent as "0"; a present count is
        // sent as a decimal string.
        if (processors.isValid()) {
            add(parameter(QStringLiteral("totalCores"), QStringLiteral("CPU Cores (total)"),
                          QString::number(processors.toLongLong())));
        }
        add(parameter(QStringLiteral("busSpeed"), QStringLiteral("Bus Speed"),
                      hardware.value(QStringLiteral("bus_speed"))));
    }

    const QVariantMap displaysReport =
        dictFromArray(profile, QStringLiteral("_dataType"), QStringLiteral("SPDisplaysDataType"));
    const QVariantList cards = displaysReport.value(QStringLiteral("_items")).toList();
    // Keys count from 0 while display labels count from 1: the second display of the first card
    // has key gpu0Display1 and label "Display 2", and its resolution has key gpu0Display1Res.
    for (qsizetype g = 0; g < cards.size(); ++g) {
        const QVariantMap card = cards[g].toMap();
        add(parameter(QStringLiteral("gpu%1Model").arg(g), QStringLiteral("Graphics Card"),
                      card.value(QStringLiteral("sppci_model"))));
        add(parameter(QStringLiteral("gpu%1VRAM").arg(g), QStringLiteral("Video RAM"),
                      card.value(QStringLiteral("spdisplays_vram"))));
        const QVariantList displays = card.value(QStringLiteral("spdisplays_ndrvs")).toList();
        for (qsizetype d = 0; d < displays.size(); ++d) {
            const QVariantMap display = displays[d].toMap();
            add(parameter(QStringLiteral("gpu%1Display%2").arg(g).arg(d), QStringLiteral("Display %1").arg(d + 1),
                          display.value(QStringLiteral("_name"))));
            add(parameter(QStringLiteral("gpu%1Display%2Res").arg(g).arg(d), QStringLiteral("Resolution"),
                          display.value(QStringLiteral("spdisplays_resolution"))));
        }
    }
    return parameters;
}

// An empty function restores the real profiler.
void DXFeedParameterController::setSystemProfileProviderForTesting(
    std::function<std::optional<QVariantList>()> provider) {
    std::lock_guard lock(gTestingMutex);
    gProfileProvider = std::move(provider);
}

// An empty path restores the two system machine-id paths.
void DXFeedParameterController::setMachineIdPathForTesting(const QString& path) {
    std::lock_guard lock(gTestingMutex);
    gMachineIdPath = path;
}
