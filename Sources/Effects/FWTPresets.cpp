/*
 * Loads, sorts, searches and stores the preset lists of each kind. Concrete stores supply the
 * resource names, the defaults key and makePreset, and the base class does the rest. The lists are
 * filled by loadPresets, which sharedPresets runs once on first use. Each user-list edit writes
 * the whole list back to the user defaults, and adds and renames re-sort it by name first.
 */
#include "FWTPresets.h"

#include "FWTColorCorrectionPreset.h"
#include "FWTTiltShiftPreset.h"

#include "Bundle.h"
#include "DXPlistLocalizer.h"
#include "PropertyList.h"
#include "UserDefaults.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

QList<FWTPresets::PresetPtr> sortedByName(QList<FWTPresets::PresetPtr> presets, bool ascending) {
    // The locale-aware order follows the user's language. Descending flips the comparison rather
    // than reversing the result, so the stable sort keeps equal names in their earlier order
    // either way.
    std::stable_sort(presets.begin(), presets.end(), [ascending](const auto& a, const auto& b) {
        const int order = QString::localeAwareCompare(a->name(), b->name());
        return ascending ? order < 0 : order > 0;
    });
    return presets;
}

// LIKE: "*" matches any run, "?" one character, everything else itself; case-sensitive and
// over the whole string.
QRegularExpression likePattern(const QString& pattern) {
    QString expression;
    for (const QChar c : pattern) {
        if (c == u'*')
            expression += QStringLiteral(".*");
        else if (c == u'?')
            expression += u'.';
        else
            expression += QRegularExpression::escape(QString(c));
    }
    // Anchoring makes the pattern cover the whole string. DotMatchesEverything lets "*" and "?"
    // match line breaks too.
    return QRegularExpression(QRegularExpression::anchoredPattern(expression),
                              QRegularExpression::DotMatchesEverythingOption);
}

QVariant valueAtKeyPath(const FWTPreset& preset, const QString& keyPath) {
    if (keyPath == QLatin1String("name"))
        return preset.name();
    if (keyPath == QLatin1String("comment"))
        return preset.comment();
    if (keyPath == QLatin1String("identifier"))
        return preset.identifier();
    // Any other path is looked up as a dictionary key, which also answers the stored keys such as
    // "PresetName".
    return preset.objectForKey(keyPath);
}

} // namespace

FWTPresets::~FWTPresets() = default;

void FWTPresets::loadPresets() {
    // Both are reset first, so a missing or malformed resource leaves an empty factory list and no
    // default preset.
    m_factoryPresets.clear();
    m_defaultPreset.reset();
    const QString path = platform::Bundle::mainBundle()->pathForResource(presetsFileName(), presetsFileExtension());
    if (!path.isEmpty()) {
        const std::optional<QVariant> list = platform::PropertyList::fromFile(path);
        if (list && list->typeId() == QMetaType::QVariantList) {
            const QVariantList localized =
                DXPlistLocalizer::localizeArray(list->toList(), presetsLocalizationFileName(), nullptr);
            QList<PresetPtr> presets;
            for (const QVariant& entry : localized) {
                // Entries that are not dictionaries are skipped.
                if (entry.typeId() != QMetaType::QVariantMap)
                    continue;
                PresetPtr preset = makePreset(entry.toMap());
                // When several entries carry the default identifier, the last one read becomes the
                // default.
                if (preset->isDefaultPreset())
                    m_defaultPreset = preset;
                presets.append(preset);
            }
            m_factoryPresets = sortedByName(presets, true);
        }
    }
    // The user list is rebuilt from the defaults on each load, skipping entries that are not
    // dictionaries.
    m_userPresets.clear();
    const QVariantList stored =
        platform::UserDefaults::standardUserDefaults().arrayForKey(presetsUserDefaultsStoreKey());
    QList<PresetPtr> user;
    for (const QVariant& entry : stored) {
        if (entry.typeId() == QMetaType::QVariantMap)
            user.append(makePreset(entry.toMap()));
    }
    m_userPresets = sortedByName(user, true);
}

void FWTPresets::saveUserPresetsToUserDefaults() {
    QVariantList list;
    for (const PresetPtr& preset : m_userPresets)
        list.append(preset->dictionaryRepresentation());
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setObject(list, presetsUserDefaultsStoreKey());
    // Writes the defaults out now instead of waiting.
    defaults.synchronize();
}

QList<FWTPresets::PresetPtr> FWTPresets::sortedFactoryPresetsAscending(bool ascending) const {
    return sortedByName(m_factoryPresets, ascending);
}

QList<FWTPresets::PresetPtr> FWTPresets::sortedUserPresetsAscending(bool ascending) const {
    return sortedByName(m_userPresets, ascending);
}

QVariant FWTPresets::valueForKey(const QString& key, const PresetPtr& preset, bool fallback) const {
    QVariant value = preset ? preset->objectForKey(key) : QVariant();
    // Falls back only when the preset has no valid value for the key. A null preset with fallback
    // set returns the default preset's value.
    if (!value.isValid() && fallback && m_defaultPreset)
        value = m_defaultPreset->objectForKey(key);
    return value;
}

bool FWTPresets::hasUserPresetWithStringValue(const QString& string, const QString& keyPath) const {
    // A null string or key path always answers false. An empty string matches only empty values.
    if (string.isNull() || keyPath.isNull())
        return false;
    const QRegularExpression pattern = likePattern(string);
    return std::any_of(m_userPresets.begin(), m_userPresets.end(), [&](const PresetPtr& preset) {
        // Each value is compared as text; a value QVariant cannot convert compares as an empty
        // string.
        return pattern.match(valueAtKeyPath(*preset, keyPath).toString()).hasMatch();
    });
}

void FWTPresets::addUserPreset(const PresetPtr& preset) {
    if (!preset)
        return;
    m_userPresets.append(preset);
    m_userPresets = sortedByName(m_userPresets, true);
    saveUserPresetsToUserDefaults();
}

bool FWTPresets::renameUserPreset(int index, const QString& name, const QString& comment) {
    // The name is trimmed only for this check and stored as given. The index refers to the current
    // sorted order.
    if (index < 0 || index >= m_userPresets.size() || name.trimmed().isEmpty())
        return false;
    m_userPresets[index]->setName(name);
    m_userPresets[index]->setComment(comment);
    // After re-sorting, the renamed preset may sit at another index.
    m_userPresets = sortedByName(m_userPresets, true);
    saveUserPresetsToUserDefaults();
    return true;
}

bool FWTPresets::removeUserPreset(int index) {
    if (index < 0 || index >= m_userPresets.size())
        return false;
    // Removing keeps the remaining order sorted, so no re-sort is needed.
    m_userPresets.removeAt(index);
    saveUserPresetsToUserDefaults();
    return true;
}

bool FWTPresets::exportSettings(const QVariantMap& settings, const QString& path, platform::Error* error) {
    return platform::PropertyList::writeToFile(settings, path, platform::PropertyList::Format::Xml, error);
}

FWTTiltShiftPresets& FWTTiltShiftPresets::sharedPresets() {
    // Made and loaded once; function-local statics are initialised under a lock.
    static FWTTiltShiftPresets presets;
    // The comma expression runs loadPresets inside the static's initialiser, so loading happens
    // once, on the first call.
    static const bool loaded = (presets.loadPresets(), true);
    (void)loaded;
    return presets;
}

FWTPresets::PresetPtr FWTTiltShiftPresets::makePreset(const QVariantMap& dictionary) const {
    // The pointer owns a preset of the concrete tilt-shift kind.
    return std::make_shared<FWTTiltShiftPreset>(dictionary);
}

FWTColorCorrectionPresets& FWTColorCorrectionPresets::sharedPresets() {
    // Made and loaded once; function-local statics are initialised under a lock.
    static FWTColorCorrectionPresets presets;
    // As with the tilt-shift store, loading happens only on the first call.
    static const bool loaded = (presets.loadPresets(), true);
    (void)loaded;
    return presets;
}

FWTPresets::PresetPtr FWTColorCorrectionPresets::makePreset(const QVariantMap& dictionary) const {
    // The pointer owns a preset of the concrete colour-correction kind.
    return std::make_shared<FWTColorCorrectionPreset>(dictionary);
}
