/*
 * Loads the pixel-aspect-ratio resource into lists of settings in two forms: a device list with
 * Automatic put first and a movie list with Custom put last. Both forms go through the same steps:
 * read the property list, add the built-in entry, localise the names with one table, then keep
 * only the dictionary entries. Each shared list is built once from the main bundle's resource and
 * then handed out by reference. Look-ups return pointers into a list's storage.
 */
#include "FWTPASPSettings.h"

#include "Bundle.h"
#include "DXPlistLocalizer.h"
#include "PropertyList.h"

#include <mutex>

namespace {

// This is the same table name the ID-to-name transformer localises with, so names from both places
// match.
const QString kTable = QStringLiteral("PixelAspectRatioSettingsPlist");

enum class Built { Device, Movie };

FWTPASPSettings load(const QString& path, Built which) {
    FWTPASPSettings settings;
    // An empty path means the resource was not found. It gives an empty list, as do a missing file
    // and a top level that is not an array.
    if (path.isEmpty()) {
        return settings;
    }
    const auto plist = platform::PropertyList::fromFile(path);
    if (!plist || plist->typeId() != QMetaType::QVariantList) {
        return settings;
    }
    QVariantList entries = plist->toList();
    // Device lists offer Automatic as the first choice, while movie lists offer Custom as the last
    // one.
    if (which == Built::Device) {
        entries.prepend(FWTPASPSettings::automaticEntry());
    } else {
        entries.append(FWTPASPSettings::customEntry());
    }
    // Localised before conversion, so the settings carry the translated names that
    // pixelAspectRatioSettingForName compares against.
    entries = DXPlistLocalizer::localizeArray(entries, kTable, nullptr);
    settings.setPixelAspectRatioSettings(FWTPASPSettings::convertToPASPSettingsArray(entries));
    return settings;
}

} // namespace

QVariantMap FWTPASPSettings::automaticEntry() {
    // The names here are untranslated; the loaders localise them along with the file's entries.
    return {{FWTPASPSettingNameKey, QStringLiteral("Automatic")}, {FWTPASPSettingIDKey, FWTPASPAutomaticID}};
}

QVariantMap FWTPASPSettings::customEntry() {
    return {{FWTPASPSettingNameKey, QStringLiteral("Custom")}, {FWTPASPSettingIDKey, FWTPASPCustomID}};
}

QString FWTPASPSettings::resourcePath() {
    return platform::Bundle::mainBundle()->pathForResource(QStringLiteral("PixelAspectRatioSettings"),
                                                           QStringLiteral("plist"));
}

FWTPASPSettings FWTPASPSettings::loadDevicePixelAspectRatioSettings(const QString& path) {
    return load(path, Built::Device);
}

FWTPASPSettings FWTPASPSettings::loadMoviePixelAspectRatioSettings(const QString& path) {
    return load(path, Built::Movie);
}

// Function-local statics are made once, under the compiler's lock, whichever thread asks first.
const FWTPASPSettings& FWTPASPSettings::sharedDevicePASPSettings() {
    // Built at most once per process, so a resource missing at that moment leaves an empty list
    // for the rest of the run.
    static const FWTPASPSettings shared = loadDevicePixelAspectRatioSettings(resourcePath());
    return shared;
}

const FWTPASPSettings& FWTPASPSettings::sharedMoviePASPSettings() {
    static const FWTPASPSettings shared = loadMoviePixelAspectRatioSettings(resourcePath());
    return shared;
}

// The pointer refers into this object's list and stays valid while the object lives and its list
// is not replaced; for the shared lists that means the whole process.
const FWTPASPSetting* FWTPASPSettings::pixelAspectRatioSettingForID(const QString& settingID) const {
    if (settingID.isEmpty()) {
        return nullptr;
    }
    for (const FWTPASPSetting& s : m_pixelAspectRatioSettings) {
        // Linear scan in list order, so with duplicate IDs the first one wins.
        if (s.objectForKey(FWTPASPSettingIDKey).toString() == settingID) {
            return &s;
        }
    }
    return nullptr;
}

const FWTPASPSetting* FWTPASPSettings::pixelAspectRatioSettingForName(const QString& name) const {
    if (name.isEmpty()) {
        return nullptr;
    }
    for (const FWTPASPSetting& s : m_pixelAspectRatioSettings) {
        // Compares against the localised name, so the text must be in the display language.
        if (s.objectForKey(FWTPASPSettingNameKey).toString() == name) {
            return &s;
        }
    }
    return nullptr;
}

QList<FWTPASPSetting> FWTPASPSettings::convertToPASPSettingsArray(const QVariantList& array) {
    QList<FWTPASPSetting> settings;
    for (const QVariant& entry : array) {
        // Non-map entries are dropped, so the result can be shorter than the input.
        if (auto setting = FWTPASPSetting::PASPSettingWithPASPDict(entry)) {
            settings.append(*setting);
        }
    }
    return settings;
}
