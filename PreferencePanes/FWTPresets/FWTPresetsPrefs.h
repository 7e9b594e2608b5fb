#pragma once

#include "DXStandardPreferencePane.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

class FWTMoviePreset;
class FWTMoviePresets;
class FWTPresetsTableModel;
class QComboBox;

class QLabel;
class QLineEdit;
class QCheckBox;
class QTableView;

inline const QString FWTPresetsPaneIdentifier = QStringLiteral("com.draxo.Framewright.FWTPresets");

// The Movie Presets pane: the application's presets (factory and the user's own) in a table
// whose check boxes switch them on and off at once; a user preset opens in an edit sheet
// whose changes are stored only when they pass the preset's checks, a factory preset in a
// read-only information sheet; a new preset is made from nothing or as a copy.
class FWTPresetsPrefs : public DXStandardPreferencePane {
    Q_OBJECT
public:
    explicit FWTPresetsPrefs(QObject* parent = nullptr);
    ~FWTPresetsPrefs() override;

    static void localize();
    QString paneName() const override;
    QString paneToolTip() const override;

    // True when the selected preset passes every check of the values it has.
    bool checkEditedPreset();
    // Opens the sheet of the selected preset (the table's double click).
    void editPreset();
    // Lets the user choose the selected preset's folder.
    void editPresetPath();
    void closeEditSheet();
    void cancelEditSheet();
    void closeInfoSheet();
    // A new preset (a copy of the selected one, else an empty one), opened for editing.
    void addMoviePreset();
    void helpButtonPushed();

    FWTMoviePresets* moviePresetsDataModel() const { return m_store.get(); }
    QTableView* moviePresetsTableView() const { return m_tableView; }
    QDialog* editSheet() const { return m_editSheet; }
    QDialog* infoSheet() const { return m_infoSheet; }
    QComboBox* pathPopup() const { return m_pathPopup; }
    // The selected preset (the first when several are), or null.
    std::shared_ptr<FWTMoviePreset> selectedPreset() const;
    void selectPresetAtRow(int row);

    // The folder panel: answers the chosen folder, or empty when the user cancels.
    using FolderChooser = std::function<QString(QWidget* parent, const QString& prompt, const QString& startFolder)>;
    static void setFolderChooserForTesting(FolderChooser chooser);

protected:
    std::unique_ptr<QWidget> loadNib(const QString& nibName) override;
    void awakeFromNib() override;

private:
    QDialog* makeEditSheet(QWidget* page);
    QDialog* makeInfoSheet(QWidget* page);
    // Shows the preset's values and messages in the open sheet.
    void showPresetInSheet();
    void storeField(const QString& key, const QVariant& value);
    void endSheet(QDialog* sheet);

    std::unique_ptr<FWTMoviePresets> m_store;
    FWTPresetsTableModel* m_tableModel = nullptr;
    QTableView* m_tableView = nullptr;
    QPointer<QDialog> m_editSheet;
    QPointer<QDialog> m_infoSheet;
    QComboBox* m_pathPopup = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_width = nullptr;
    QLineEdit* m_height = nullptr;
    QLineEdit* m_frameRate = nullptr;
    QComboBox* m_aspectRatio = nullptr;
    QLineEdit* m_startOffset = nullptr;
    QCheckBox* m_timeUnitFrames = nullptr;
    QComboBox* m_exportSetting = nullptr;
    QComboBox* m_previewSetting = nullptr;
    QLineEdit* m_description = nullptr;
    QLabel* m_errors = nullptr;
    QLabel* m_info = nullptr;
    bool m_showing = false;
};
