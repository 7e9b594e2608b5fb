#pragma once
// The preset sheets of one effect panel over the shared store of its kind: save the current
// settings as a new user preset (with a name check), manage the user presets (rename,
// comment, delete) and export the current settings to a property-list file. Every change is
// announced as "PresetControllerPresetsDidChange" with the controller as object, so that the
// panels of every open window rebuild their preset menus; the store has already written the
// user defaults by then.
//
// The sheets are window-modal dialogs; their work is done by the plain calls below, which
// tests drive directly.
#include "FWTPresets.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QDialog;
class QWidget;

inline const QString FWTPresetControllerPresetsDidChangeNotification =
    QStringLiteral("PresetControllerPresetsDidChange");

class FWTPresetController : public QObject {
    Q_OBJECT
public:
    // The delegate's current settings as a preset dictionary with "ID"; empty for none.
    using SettingsProvider = std::function<QVariantMap()>;

    FWTPresetController(FWTPresets* presets, SettingsProvider currentSettings, QObject* parent = nullptr);
    ~FWTPresetController() override;

    FWTPresets* presets() const { return m_presets; }
    void cleanup();

    // --- the name check of the save sheet ---
    enum class NameState { Empty, Taken, Free };
    NameState checkName(const QString& name) const;

    // --- the sheets' work ---
    // Saves the current settings under the name and comment; false when the name is empty or
    // taken or there are no settings.
    bool savePreset(const QString& name, const QString& comment);
    bool renamePreset(int userIndex, const QString& name, const QString& comment);
    bool deletePreset(int userIndex);
    // Writes the current settings; false (and nothing written) without settings.
    bool exportSettings(const QString& path, QString* errorText = nullptr);
    void presetsDidChange();

    // --- the sheets ---
    QDialog* showCreatePresetSheetForWindow(QWidget* window);
    QDialog* showManagePresetsSheetForWindow(QWidget* window);
    void showExportPresetSheetWithMessage(const QString& message, QWidget* window);

private:
    FWTPresets* m_presets;
    SettingsProvider m_currentSettings;
    QPointer<QDialog> m_sheet;
};
