#pragma once

#include "ExportSetting.h"

#include "Error.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace moviekit {

// An export-settings file: named settings, and sequences whose steps list settings to try in
// turn (the first installed one is used). Read from a property list; the authored files are
// the resources "Export" and "Preview" of type "qecs" in the folder ExportSettings.
class ExportSettingsFile {
public:
    struct Fallback {
        QString name;
        QString settingID;
    };
    struct Step {
        QString name;
        std::vector<Fallback> fallbacks;
    };
    struct Sequence {
        QString sequenceID;
        QString name;
        QString comment;
        std::vector<Step> steps;
    };

    // Nothing (and *error filled) when the file is missing, not a property list, or has no
    // setting list. Entries that lack required keys are skipped with a log line.
    static std::optional<ExportSettingsFile> fromFile(const QString& path, platform::Error* error = nullptr);
    static std::optional<ExportSettingsFile> fromPropertyList(const QVariant& plist, platform::Error* error = nullptr);
    // The resource `name` ("Export", "Preview") of the main bundle.
    static std::optional<ExportSettingsFile> named(const QString& name, platform::Error* error = nullptr);

    int formatVersion() const { return m_version; }
    // Every setting, sorted by name.
    const std::vector<ExportSetting>& settings() const { return m_settings; }
    const std::vector<Sequence>& sequences() const { return m_sequences; }
    // The setting with that ID; or, for a sequence's ID, the first installed fallback of its
    // first step. Nothing when neither exists (or none of the sequence's settings is
    // installed).
    std::optional<ExportSetting> settingForID(const QString& identifier) const;

private:
    int m_version = 0;
    std::vector<ExportSetting> m_settings;
    std::vector<Sequence> m_sequences;
};

} // namespace moviekit
