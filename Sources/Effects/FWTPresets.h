#pragma once
// The store of one kind of effect preset, one per process and kind: the factory presets read
// once from the application's resources (localised through the list's strings table), the
// user's own presets kept in the user defaults, and the default preset of the factory list
// whose values the panels reset to. The two lists stay apart: user presets may reuse factory
// names, and the default comes only from the factory list.
//
// The user list is written to the user defaults whenever it changes, so a preset saved,
// renamed or deleted survives a crash before the window closes. Main thread only, apart from
// the creation of each shared store.
#include "FWTPreset.h"

#include <QList>
#include <QString>

#include <memory>

namespace platform {
class Error;
}

class FWTPresets {
public:
    using PresetPtr = std::shared_ptr<FWTPreset>;

    virtual ~FWTPresets();

    // --- what a concrete store answers ---
    virtual QString presetClass() const = 0;
    virtual QString presetsFileName() const = 0;
    virtual QString presetsFileExtension() const = 0;
    virtual QString presetsLocalizationFileName() const = 0;
    virtual QString presetsUserDefaultsStoreKey() const = 0;
    virtual PresetPtr makePreset(const QVariantMap& dictionary) const = 0;

    // Reads the factory list and the user defaults again.
    void loadPresets();
    // The user presets' dictionaries, in list order, under the store key.
    void saveUserPresetsToUserDefaults();

    const QList<PresetPtr>& userPresets() const { return m_userPresets; }
    const QList<PresetPtr>& factoryPresets() const { return m_factoryPresets; }
    PresetPtr defaultPreset() const { return m_defaultPreset; }
    QList<PresetPtr> sortedFactoryPresetsAscending(bool ascending) const;
    QList<PresetPtr> sortedUserPresetsAscending(bool ascending) const;

    // The preset's value for the key; when it has none and `fallback` is set, the default
    // preset's.
    QVariant valueForKey(const QString& key, const PresetPtr& preset, bool fallback) const;
    // Whether a user preset's value at the key path ("name", "comment" or a dictionary key)
    // matches the string as a LIKE pattern: case-sensitive, "*" any run, "?" one character.
    bool hasUserPresetWithStringValue(const QString& string, const QString& keyPath) const;

    // --- the user list's edits; the list stays sorted by name, and each edit writes the
    // user defaults ---
    void addUserPreset(const PresetPtr& preset);
    // Name and comment of the user preset at `index`; false for a bad index or empty name.
    bool renameUserPreset(int index, const QString& name, const QString& comment);
    bool removeUserPreset(int index);

    // Writes a settings dictionary as an XML property list, atomically.
    static bool exportSettings(const QVariantMap& settings, const QString& path, platform::Error* error);

protected:
    FWTPresets() = default;

private:
    QList<PresetPtr> m_userPresets;
    QList<PresetPtr> m_factoryPresets;
    PresetPtr m_defaultPreset;
};

class FWTTiltShiftPresets : public FWTPresets {
public:
    static FWTTiltShiftPresets& sharedPresets();
    QString presetClass() const override { return QStringLiteral("FWTTiltShiftPreset"); }
    QString presetsFileName() const override { return QStringLiteral("TiltShiftPresets"); }
    QString presetsFileExtension() const override { return QStringLiteral("plist"); }
    QString presetsLocalizationFileName() const override { return QStringLiteral("TiltShiftPresetsPlist"); }
    QString presetsUserDefaultsStoreKey() const override { return QStringLiteral("FWTTiltShiftUserPresets"); }
    PresetPtr makePreset(const QVariantMap& dictionary) const override;
};

class FWTColorCorrectionPresets : public FWTPresets {
public:
    static FWTColorCorrectionPresets& sharedPresets();
    QString presetClass() const override { return QStringLiteral("FWTColorCorrectionPreset"); }
    QString presetsFileName() const override { return QStringLiteral("ColorCorrectionPresets"); }
    QString presetsFileExtension() const override { return QStringLiteral("plist"); }
    QString presetsLocalizationFileName() const override { return QStringLiteral("ColorCorrectionPresetsPlist"); }
    QString presetsUserDefaultsStoreKey() const override { return QStringLiteral("FWTColorCorrectionUserPresets"); }
    PresetPtr makePreset(const QVariantMap& dictionary) const override;
};
