#pragma once
// The store of movie presets: the factory presets of the resource "MoviePresets", the
// user's own presets and which factory presets the user switched off (both in the user
// defaults), and the named export and preview settings and the movie pixel-aspect-ratio
// settings that the views offer.
#include "FWTMoviePreset.h"
#include "FWTPASPSetting.h"

#include "ExportSettingsFile.h"
#include "Object.h"

#include <QList>
#include <memory>
#include <optional>

inline const QString FWTUserMoviePresetsKey = QStringLiteral("User Movie Presets");
inline const QString FWTMovieFactoryPresetsEnabledKey = QStringLiteral("Movie Factory Presets Enabled");
inline const QString FWTChosenMoviePresetIDKey = QStringLiteral("Chosen Movie Preset ID");

class FWTMoviePresets : public platform::Object {
    Q_OBJECT
    Q_CLASSINFO("dependentKeys:activeMoviePresets", "moviePresets")

public:
    using PresetList = QList<std::shared_ptr<FWTMoviePreset>>;

    // Loads everything from the main bundle's resources and the standard user defaults.
    explicit FWTMoviePresets(QObject* parent = nullptr);
    // The same with the factory presets read from `factoryResourcePath` (none when missing).
    FWTMoviePresets(const QString& factoryResourcePath, QObject* parent);

    void loadMoviePresets();
    void saveMoviePresets();
    // The presets pane's actions act only with a sender.
    void loadMoviePresets(QObject* sender);
    void saveMoviePresets(QObject* sender);

    // The presets offered for new documents: the enabled ones, then "Customized".
    PresetList activeMoviePresets() const;
    // The last preset with that "ID" / "Name" (switched-off ones included), or null.
    std::shared_ptr<FWTMoviePreset> moviePresetForID(const QString& presetID) const;
    std::shared_ptr<FWTMoviePreset> moviePresetForName(const QString& name) const;
    std::shared_ptr<FWTMoviePreset> moviePresetForKey(const QString& key, const QString& keyValue) const;

    qsizetype countOfMoviePresets() const { return m_moviePresets.size(); }
    std::shared_ptr<FWTMoviePreset> objectInMoviePresetsAtIndex(qsizetype index) const;
    // Inserting does not save; removing saves at once.
    void insertObjectInMoviePresetsAtIndex(std::shared_ptr<FWTMoviePreset> preset, qsizetype index);
    void removeObjectFromMoviePresetsAtIndex(qsizetype index);

    bool loadPASPSettings();
    // Read the resources "Export" / "Preview" of type "qecs". A file that cannot be read
    // answers false and leaves the settings as they were.
    bool loadExportSettings();
    bool loadPreviewSettings();
    // The same from a file of the caller's.
    bool loadExportSettings(const QString& path);
    bool loadPreviewSettings(const QString& path);

    const PresetList& moviePresets() const { return m_moviePresets; }
    void setMoviePresets(PresetList presets);
    const PresetList& factoryPresets() const { return m_factoryPresets; }
    const QList<FWTPASPSetting>& paspSettings() const { return m_paspSettings; }
    void setPaspSettings(QList<FWTPASPSetting> settings) { m_paspSettings = std::move(settings); }
    // Nothing until a settings file was read.
    const std::optional<moviekit::ExportSettingsFile>& exportSettings() const { return m_exportSettings; }
    void setExportSettings(std::optional<moviekit::ExportSettingsFile> settings) {
        m_exportSettings = std::move(settings);
    }
    const std::optional<moviekit::ExportSettingsFile>& previewSettings() const { return m_previewSettings; }
    void setPreviewSettings(std::optional<moviekit::ExportSettingsFile> settings) {
        m_previewSettings = std::move(settings);
    }

    static QString customizedName();

private:
    QString m_factoryResourcePath;
    PresetList m_moviePresets;
    PresetList m_factoryPresets;
    std::optional<moviekit::ExportSettingsFile> m_exportSettings;
    std::optional<moviekit::ExportSettingsFile> m_previewSettings;
    QList<FWTPASPSetting> m_paspSettings;
};
