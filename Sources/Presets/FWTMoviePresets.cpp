/*
 * Builds the preset list from two sources and writes it back split the same way. Loading reads the
 * factory property list, localizes it, overrides each factory preset's "Enabled" from a
 * user-defaults map keyed by preset name, then appends the user's own presets. Saving separates
 * them again by pointer identity against `m_factoryPresets`, storing user presets whole and
 * factory presets only as name-to-flag entries. List changes go through the willChange/didChange
 * pairs so observers and the dependent activeMoviePresets key follow.
 */
#include "FWTMoviePresets.h"

#include "Bundle.h"
#include "DXPlistLocalizer.h"
#include "FWTPASPSettings.h"
#include "LocalizedString.h"
#include "PropertyList.h"
#include "UserDefaults.h"

namespace {
const QString kMoviePresetsKey = QStringLiteral("moviePresets");
}

QString FWTMoviePresets::customizedName() {
    static const QString name =
        platform::localizedString(QStringLiteral("FWTApplication"), QStringLiteral("Customized"));
    return name;
}

FWTMoviePresets::FWTMoviePresets(QObject* parent)
    : FWTMoviePresets(
        platform::Bundle::mainBundle()->pathForResource(QStringLiteral("MoviePresets"), QStringLiteral("plist")),
        parent) {}

// Loads presets, ratio settings, then export and preview settings; the customized name is computed
// first so the static is initialized early.
FWTMoviePresets::FWTMoviePresets(const QString& factoryResourcePath, QObject* parent)
    : platform::Object(parent), m_factoryResourcePath(factoryResourcePath) {
    customizedName();
    loadMoviePresets();
    loadPASPSettings();
    loadExportSettings();
    loadPreviewSettings();
}

void FWTMoviePresets::loadMoviePresets() {
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    std::optional<QVariant> factory;
    if (!m_factoryResourcePath.isEmpty()) {
        factory = platform::PropertyList::fromFile(m_factoryResourcePath);
    }
    PresetList list;
    // A missing or non-list factory file leaves only the user presets in the list.
    if (factory && factory->typeId() == QMetaType::QVariantList) {
        const QVariantList localized =
            DXPlistLocalizer::localizeArray(factory->toList(), QStringLiteral("MoviePresetsPlist"), nullptr);
        const QVariantMap enabled = defaults.dictionaryForKey(FWTMovieFactoryPresetsEnabledKey);
        PresetList factoryPresets;
        for (const QVariant& entry : localized) {
            auto preset = FWTMoviePreset::moviePresetWithDictionary(entry);
            if (!preset) {
                continue; // an entry that is not a preset dictionary
            }
            const QString name = preset->objectForKey(FWTDocumentSettingName).toString();
            // Flags are matched by name, so factory presets sharing a name share one stored flag.
            const auto it = enabled.constFind(name);
            if (it != enabled.constEnd()) {
                preset->setObject(*it, FWTDocumentSettingEnabled);
            }
            factoryPresets.append(preset);
        }
        m_factoryPresets = factoryPresets;
        list = factoryPresets;
    }
    for (const QVariant& entry : defaults.arrayForKey(FWTUserMoviePresetsKey)) {
        if (auto preset = FWTMoviePreset::moviePresetWithDictionary(entry)) {
            list.append(preset);
        }
    }
    setMoviePresets(list);
}

void FWTMoviePresets::saveMoviePresets() {
    QVariantList user;
    for (const auto& preset : m_moviePresets) {
        // `contains` compares the shared pointers, so a copied factory preset counts as a user
        // preset and is saved whole.
        if (!m_factoryPresets.contains(preset)) {
            user.append(preset->dictonaryRepresentation());
        }
    }
    QVariantMap enabled;
    for (const auto& preset : m_factoryPresets) {
        const QVariant flag = preset->dictonaryRepresentation().value(FWTDocumentSettingEnabled);
        // Only factory presets whose flag was set are written, so the others keep the flag from
        // the factory file on the next load.
        if (!platform::isNil(flag)) {
            enabled.insert(preset->objectForKey(FWTDocumentSettingName).toString(), flag);
        }
    }
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setObject(user, FWTUserMoviePresetsKey);
    defaults.setObject(enabled, FWTMovieFactoryPresetsEnabledKey);
    defaults.synchronize();
}

void FWTMoviePresets::loadMoviePresets(QObject* sender) {
    if (sender) {
        loadMoviePresets();
    }
}

void FWTMoviePresets::saveMoviePresets(QObject* sender) {
    if (sender) {
        saveMoviePresets();
    }
}

FWTMoviePresets::PresetList FWTMoviePresets::activeMoviePresets() const {
    PresetList active;
    for (const auto& preset : m_moviePresets) {
        if (preset->objectForKey(FWTDocumentSettingEnabled).toBool()) {
            active.append(preset);
        }
    }
    // A new "Customized" entry is built on every call, so two calls never return the same pointer
    // for it.
    active.append(std::make_shared<FWTMoviePreset>(QVariantMap{{FWTDocumentSettingName, customizedName()},
                                                               {FWTDocumentSettingID, FWTUserDefinedPresetID},
                                                               {FWTDocumentSettingEnabled, true}}));
    return active;
}

std::shared_ptr<FWTMoviePreset> FWTMoviePresets::moviePresetForKey(const QString& key, const QString& keyValue) const {
    std::shared_ptr<FWTMoviePreset> found;
    for (const auto& preset : m_moviePresets) {
        const QVariant v = preset->objectForKey(key);
        // Only string values match, and the loop keeps going, so the last match wins.
        if (v.typeId() == QMetaType::QString && v.toString() == keyValue) {
            found = preset;
        }
    }
    return found;
}

std::shared_ptr<FWTMoviePreset> FWTMoviePresets::moviePresetForID(const QString& presetID) const {
    return moviePresetForKey(FWTDocumentSettingID, presetID);
}

std::shared_ptr<FWTMoviePreset> FWTMoviePresets::moviePresetForName(const QString& name) const {
    return moviePresetForKey(FWTDocumentSettingName, name);
}

std::shared_ptr<FWTMoviePreset> FWTMoviePresets::objectInMoviePresetsAtIndex(qsizetype index) const {
    return index >= 0 && index < m_moviePresets.size() ? m_moviePresets.at(index) : nullptr;
}

void FWTMoviePresets::insertObjectInMoviePresetsAtIndex(std::shared_ptr<FWTMoviePreset> preset, qsizetype index) {
    // `index == size` appends; out-of-range indexes and null presets are ignored without
    // notification.
    if (!preset || index < 0 || index > m_moviePresets.size()) {
        return;
    }
    willChange(kMoviePresetsKey, platform::ChangeKind::Insertion, {int(index)});
    m_moviePresets.insert(index, std::move(preset));
    didChange(kMoviePresetsKey, platform::ChangeKind::Insertion, {int(index)});
}

void FWTMoviePresets::removeObjectFromMoviePresetsAtIndex(qsizetype index) {
    if (index < 0 || index >= m_moviePresets.size()) {
        return;
    }
    willChange(kMoviePresetsKey, platform::ChangeKind::Removal, {int(index)});
    m_moviePresets.removeAt(index);
    didChange(kMoviePresetsKey, platform::ChangeKind::Removal, {int(index)});
    // Passing `this` as sender makes the sender-checked save run at once.
    saveMoviePresets(this);
}

void FWTMoviePresets::setMoviePresets(PresetList presets) {
    // Announced as a whole-list change rather than per-index insertions or removals.
    willChange(kMoviePresetsKey);
    m_moviePresets = std::move(presets);
    didChange(kMoviePresetsKey);
}

bool FWTMoviePresets::loadPASPSettings() {
    m_paspSettings = FWTPASPSettings::sharedMoviePASPSettings().pixelAspectRatioSettings();
    // Answers false when the shared store offers no settings, though the empty list is still
    // taken.
    return !m_paspSettings.isEmpty();
}

namespace {

// Keeps what was there when the file cannot be read; the views then offer what they had.
bool keepIfRead(std::optional<moviekit::ExportSettingsFile> read, std::optional<moviekit::ExportSettingsFile>& field) {
    // An unreadable file leaves the previous settings, or nothing if none were read yet.
    if (!read) {
        return false;
    }
    field = std::move(read);
    return true;
}

} // namespace

bool FWTMoviePresets::loadExportSettings() {
    return keepIfRead(moviekit::ExportSettingsFile::named(QStringLiteral("Export")), m_exportSettings);
}

bool FWTMoviePresets::loadPreviewSettings() {
    return keepIfRead(moviekit::ExportSettingsFile::named(QStringLiteral("Preview")), m_previewSettings);
}

bool FWTMoviePresets::loadExportSettings(const QString& path) {
    return keepIfRead(moviekit::ExportSettingsFile::fromFile(path), m_exportSettings);
}

bool FWTMoviePresets::loadPreviewSettings(const QString& path) {
    return keepIfRead(moviekit::ExportSettingsFile::fromFile(path), m_previewSettings);
}
