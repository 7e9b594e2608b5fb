/*
 * Drives the preset sheets. Each dialog gathers input and hands it to savePreset, renamePreset,
 * deletePreset or exportSettings, which edit the shared store and then post the change
 * notification through presetsDidChange. Settings come from the provider given at construction.
 * The last opened sheet is held in a guarded pointer, so cleanup can dispose of it even after it
 * has closed.
 */
#include "FWTPresetController.h"

#include "Error.h"
#include "LocalizedString.h"
#include "NotificationCenter.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Looks the key up in the "FWTDocument" table, with the key itself as the fallback text.
QString text(const char* key) {
    return platform::localizedString(QStringLiteral("FWTDocument"), QString::fromUtf8(key), QString::fromUtf8(key));
}

} // namespace

FWTPresetController::FWTPresetController(FWTPresets* presets, SettingsProvider currentSettings, QObject* parent)
    : QObject(parent), m_presets(presets), m_currentSettings(std::move(currentSettings)) {}

FWTPresetController::~FWTPresetController() { cleanup(); }

void FWTPresetController::cleanup() {
    // Once the provider is cleared, savePreset and exportSettings return false. The sheet is
    // deleted through the event loop, and the QPointer is null if it is already gone.
    m_currentSettings = nullptr;
    if (m_sheet)
        m_sheet->deleteLater();
}

FWTPresetController::NameState FWTPresetController::checkName(const QString& name) const {
    if (name.isEmpty())
        return NameState::Empty;
    // Without a store every non-empty name counts as Taken. The typed name is matched as a LIKE
    // pattern, so "A?" is Taken when "AB" exists, and "*" is Taken whenever any user preset
    // exists.
    if (!m_presets || m_presets->hasUserPresetWithStringValue(name, QStringLiteral("name")))
        return NameState::Taken;
    return NameState::Free;
}

bool FWTPresetController::savePreset(const QString& name, const QString& comment) {
    if (checkName(name) != NameState::Free || !m_currentSettings)
        return false;
    QVariantMap settings = m_currentSettings();
    // An empty map means the delegate has no settings, so nothing is saved or announced.
    if (settings.isEmpty())
        return false;
    // The name and comment replace any the provider supplied; the identifier it carries is kept.
    settings.insert(FWTPresetNameKey, name);
    settings.insert(FWTPresetCommentKey, comment);
    m_presets->addUserPreset(m_presets->makePreset(settings));
    // Posted after addUserPreset has sorted the list and written the user defaults, so listeners
    // rebuild from the stored list.
    presetsDidChange();
    return true;
}

bool FWTPresetController::renamePreset(int userIndex, const QString& name, const QString& comment) {
    // The store refuses a bad index or a blank name, and then no notification is posted.
    if (!m_presets || !m_presets->renameUserPreset(userIndex, name, comment))
        return false;
    presetsDidChange();
    return true;
}

bool FWTPresetController::deletePreset(int userIndex) {
    if (!m_presets || !m_presets->removeUserPreset(userIndex))
        return false;
    presetsDidChange();
    return true;
}

bool FWTPresetController::exportSettings(const QString& path, QString* errorText) {
    const QVariantMap settings = m_currentSettings ? m_currentSettings() : QVariantMap();
    // No provider is treated like no settings: false is returned with errorText left untouched.
    if (settings.isEmpty())
        return false;
    platform::Error error;
    if (!FWTPresets::exportSettings(settings, path, &error)) {
        // The error text is filled only when the write itself fails.
        if (errorText)
            *errorText = error.localizedDescription();
        return false;
    }
    return true;
}

void FWTPresetController::presetsDidChange() {
    platform::NotificationCenter::defaultCenter().postNotificationName(FWTPresetControllerPresetsDidChangeNotification,
                                                                       this);
}

QDialog* FWTPresetController::showCreatePresetSheetForWindow(QWidget* window) {
    auto* dialog = new QDialog(window);
    // The dialog frees itself when closed, and m_sheet then reads null.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(text("Save as Preset…"));
    auto* name = new QLineEdit(dialog);
    name->setObjectName(QStringLiteral("presetName"));
    auto* comment = new QLineEdit(dialog);
    comment->setObjectName(QStringLiteral("presetComment"));
    auto* taken = new QLabel(text("A preset of that name exists."), dialog);
    taken->setObjectName(QStringLiteral("nameTaken"));
    taken->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, dialog);
    QPushButton* save = buttons->button(QDialogButtonBox::Save);
    // Save starts disabled because the field starts empty, and textChanged has not fired yet.
    save->setEnabled(false);
    auto* form = new QFormLayout(dialog);
    form->addRow(QStringLiteral("Name:"), name);
    form->addRow(QStringLiteral("Comment:"), comment);
    form->addRow(taken);
    form->addRow(buttons);
    // Every keystroke reruns checkName. Save is enabled only for Free, and the warning shows only
    // for Taken, so an empty name disables Save without the warning.
    connect(name, &QLineEdit::textChanged, dialog, [this, save, taken](const QString& typed) {
        const NameState state = checkName(typed);
        save->setEnabled(state == NameState::Free);
        taken->setVisible(state == NameState::Taken);
    });
    connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, name, comment] {
        // The result is ignored, so the sheet closes even when nothing was saved for lack of
        // settings.
        savePreset(name->text(), comment->text());
        dialog->accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    m_sheet = dialog;
    dialog->open();
    return dialog;
}

QDialog* FWTPresetController::showManagePresetsSheetForWindow(QWidget* window) {
    auto* dialog = new QDialog(window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(text("Manage Presets…"));
    auto* table = new QTableWidget(dialog);
    table->setObjectName(QStringLiteral("presetTable"));
    table->setColumnCount(2);
    table->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Comment")});
    table->horizontalHeader()->setStretchLastSection(true);
    // Rows follow the store's list order, so a row number is the user index that renamePreset and
    // deletePreset take. The blocker keeps setItem from firing cellChanged, which would otherwise
    // rename presets while the table is refilled.
    auto fill = [this, table] {
        const QSignalBlocker block(table);
        const auto& user = m_presets->userPresets();
        table->setRowCount(int(user.size()));
        for (int row = 0; row < user.size(); ++row) {
            table->setItem(row, 0, new QTableWidgetItem(user[row]->name()));
            table->setItem(row, 1, new QTableWidgetItem(user[row]->comment()));
        }
    };
    fill();
    connect(table, &QTableWidget::cellChanged, dialog, [this, table, fill](int row, int) {
        const QString name = table->item(row, 0) ? table->item(row, 0)->text() : QString();
        const QString comment = table->item(row, 1) ? table->item(row, 1)->text() : QString();
        // The store re-sorts after a rename, so the edited preset may move. Refilling realigns the
        // rows with the indices.
        renamePreset(row, name, comment);
        fill(); // an empty name is refused, and the list stays sorted by name
    });
    auto* remove = new QPushButton(QStringLiteral("−"), dialog);
    connect(remove, &QPushButton::clicked, dialog, [this, table, fill] {
        // currentRow is -1 with no selection, and that is skipped.
        if (table->currentRow() >= 0 && deletePreset(table->currentRow()))
            fill();
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    // The Close button emits rejected; connecting it to accept closes the sheet as accepted.
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(table);
    layout->addWidget(remove, 0, Qt::AlignLeft);
    layout->addWidget(buttons);
    m_sheet = dialog;
    dialog->open();
    return dialog;
}

void FWTPresetController::showExportPresetSheetWithMessage(const QString& message, QWidget* window) {
    // An empty message falls back to the localised "Export Settings" title.
    auto* dialog = new QFileDialog(window, message.isEmpty() ? text("Export Settings") : message);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // The "plist" suffix is appended when the typed name has none.
    dialog->setDefaultSuffix(QStringLiteral("plist"));
    dialog->setNameFilter(QStringLiteral("Property lists (*.plist)"));
    dialog->setWindowModality(Qt::WindowModal);
    // The controller is the context object, so the handler is disconnected if the controller is
    // destroyed first.
    connect(dialog, &QFileDialog::fileSelected, this, [this, window](const QString& path) {
        QString error;
        // Exporting without settings returns false with no text, so no warning is shown.
        if (!exportSettings(path, &error) && !error.isEmpty())
            QMessageBox::warning(window, text("Export Settings"), error);
    });
    m_sheet = dialog;
    dialog->open();
}
