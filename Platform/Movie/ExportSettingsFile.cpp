/*
 * Reads an export-settings property list into settings sorted by name and sequences of fallback
 * steps, and resolves an identifier to one setting. fromFile and named only locate the file and
 * hand the parsed property list to fromPropertyList; settingForID then searches the two lists that
 * fromPropertyList filled.
 */
#include "ExportSettingsFile.h"

#include "Bundle.h"
#include "PropertyList.h"
#include "ResultCode.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>

namespace moviekit {

namespace {

Q_LOGGING_CATEGORY(lcExport, "framewright.movie.export")

platform::Error fileError(const QString& text) {
    return platform::Error::withDescription(MovieToolboxErrorDomain, Result::NoMovieFound, text);
}

} // namespace

std::optional<ExportSettingsFile> ExportSettingsFile::fromFile(const QString& path, platform::Error* error) {
    // Checked before parsing so that a missing path, or a directory, gets its own message.
    if (!QFileInfo(path).isFile()) {
        if (error) {
            *error = fileError(QStringLiteral("There is no export-settings file at %1.").arg(path));
        }
        return std::nullopt;
    }
    const std::optional<QVariant> plist = platform::PropertyList::fromFile(path, error);
    if (!plist) {
        return std::nullopt;
    }
    return fromPropertyList(*plist, error);
}

std::optional<ExportSettingsFile> ExportSettingsFile::fromPropertyList(const QVariant& plist, platform::Error* error) {
    using namespace ExportSettingKey;
    // A root that is not a dictionary converts to an empty map and fails this check.
    const QVariantMap root = plist.toMap();
    if (!root.contains(SettingList)) {
        if (error) {
            *error = fileError(QStringLiteral("The export-settings file has no setting list."));
        }
        return std::nullopt;
    }
    ExportSettingsFile file;
    file.m_version = root.value(FormatVersion).toInt();
    for (const QVariant& entry : root.value(SettingList).toList()) {
        if (std::optional<ExportSetting> setting = ExportSetting::fromDictionary(entry.toMap())) {
            file.m_settings.push_back(std::move(*setting));
        } else {
            qCWarning(lcExport) << "Skipping an export setting without ID, name, muxer or encoder";
        }
    }
    // Stable, so settings whose names compare equal keep their order in the file.
    std::stable_sort(file.m_settings.begin(), file.m_settings.end(), ExportSetting::nameLess);
    // Fallbacks are not checked against the settings: one may name an ID no setting has, and
    // settingForID then just skips it.
    for (const QVariant& entry : root.value(SequenceList).toList()) {
        const QVariantMap d = entry.toMap();
        Sequence sequence{
            d.value(SequenceID).toString(), d.value(SequenceName).toString(), d.value(SequenceComment).toString(), {}};
        for (const QVariant& stepEntry : d.value(SequenceStepList).toList()) {
            const QVariantMap s = stepEntry.toMap();
            Step step{s.value(SequenceStepName).toString(), {}};
            for (const QVariant& fallback : s.value(SequenceStepFallbackList).toList()) {
                const QVariantMap f = fallback.toMap();
                step.fallbacks.push_back(
                    {f.value(SequenceStepFallbackName).toString(), f.value(SequenceStepFallbackSettingID).toString()});
            }
            sequence.steps.push_back(std::move(step));
        }
        // Only the sequence ID is required; a sequence kept with no steps can never resolve.
        if (!sequence.sequenceID.isEmpty()) {
            file.m_sequences.push_back(std::move(sequence));
        }
    }
    return file;
}

std::optional<ExportSettingsFile> ExportSettingsFile::named(const QString& name, platform::Error* error) {
    const QString path =
        platform::Bundle::mainBundle()->pathForResource(name, QStringLiteral("qecs"), QStringLiteral("ExportSettings"));
    if (path.isEmpty()) {
        if (error) {
            *error = fileError(QStringLiteral("The export settings \"%1\" are missing.").arg(name));
        }
        return std::nullopt;
    }
    return fromFile(path, error);
}

std::optional<ExportSetting> ExportSettingsFile::settingForID(const QString& identifier) const {
    // Settings are searched before sequences, so a setting sharing an ID with a sequence wins, and
    // it is returned whether installed or not.
    for (const ExportSetting& setting : m_settings) {
        if (setting.settingID == identifier) {
            return setting;
        }
    }
    for (const Sequence& sequence : m_sequences) {
        if (sequence.sequenceID != identifier || sequence.steps.empty()) {
            continue;
        }
        // Only the first step counts: its fallbacks are tried in order, each against the installed
        // settings with that ID; if none matches, a later sequence with the same ID is tried.
        for (const Fallback& fallback : sequence.steps.front().fallbacks) {
            for (const ExportSetting& setting : m_settings) {
                if (setting.settingID == fallback.settingID && setting.isInstalled()) {
                    return setting;
                }
            }
        }
    }
    return std::nullopt;
}

} // namespace moviekit
