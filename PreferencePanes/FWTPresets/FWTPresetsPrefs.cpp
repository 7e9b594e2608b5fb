/*
 * Builds the Movie Presets pane, which works on the presets of the selected table row. loadNib
 * creates the preset store, a table over it and two hidden sheets, and awakeFromNib then opens a
 * sheet on a double click. editPreset checks the preset, marks it as in edit mode, fills the sheet
 * with showPresetInSheet and opens the edit sheet or the info sheet according to the preset's
 * editable flag. Each edit widget writes straight into the preset through storeField, which checks
 * the preset again so its messages refresh while m_showing is set. OK saves the store only when
 * every check passes, while Cancel, Escape or the close button reload the stored presets.
 */
#include "FWTPresetsPrefs.h"

#include "DXPreferencesHost.h"
#include "FWTMoviePreset.h"
#include "FWTMoviePresets.h"
#include "FWTPresetsTableModel.h"
#include "UUID.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Localized strings shared by every pane of this kind; they are empty until localize has run.
struct Texts {
    QString name;
    QString toolTip;
    QString choose;
    QString copyFormat;
    QString newPreset;
    QString chooseItem;
    QString defaultFolder;
};

Texts& texts() {
    static Texts t;
    return t;
}

// The test folder chooser, empty by default; while it is empty, editPresetPath uses the desktop's
// folder panel.
FWTPresetsPrefs::FolderChooser& folderChooser() {
    static FWTPresetsPrefs::FolderChooser chooser;
    return chooser;
}

// Shows a modal panel that lists only folders and has the prompt on its accept button. A cancel or
// an empty selection gives an empty string, otherwise the first selected folder; an empty
// startFolder leaves the panel at its default directory.
QString chooseFolderWithPanel(QWidget* parent, const QString& prompt, const QString& startFolder) {
    QFileDialog panel(parent);
    panel.setFileMode(QFileDialog::Directory);
    panel.setOption(QFileDialog::ShowDirsOnly, true);
    panel.setLabelText(QFileDialog::Accept, prompt);
    if (!startFolder.isEmpty()) {
        panel.setDirectory(startFolder);
    }
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) {
        return {};
    }
    return panel.selectedFiles().constFirst();
}

// Only a lone "~" or a leading "~/" is expanded, so "~/Movies" with home "/home/a" gives
// "/home/a/Movies"; "~user/x" and other paths are returned unchanged.
QString expandTilde(const QString& path) {
    if (path == QStringLiteral("~") || path.startsWith(QStringLiteral("~/"))) {
        return QDir::homePath() + path.mid(1);
    }
    return path;
}

// Turns a number field's text into a preset value. Blank text gives an empty QVariant. Integer
// fields give a qint64, or the trimmed text itself when it does not parse.
QVariant numberOrNil(const QString& text, bool integer) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return {};
    }
    bool ok = false;
    if (integer) {
        const qint64 n = trimmed.toLongLong(&ok);
        return ok ? QVariant(n) : QVariant(trimmed);
    }
    // Tries the user's locale first, so "2,5" gives 2.5 where the comma is the decimal mark; the
    // C-locale parse comes second.
    const double d = QLocale().toDouble(trimmed, &ok);
    return ok ? QVariant(d) : QVariant(trimmed.toDouble(&ok));
}

} // namespace

void FWTPresetsPrefs::localize() {
    // The function-local static runs its initializer once, so only the first call fills the texts,
    // using the language in force at that moment; every constructor calls this, and later calls do
    // nothing.
    static const bool once = [] {
        texts().name = preferenceString(QStringLiteral("Movie Presets"));
        texts().toolTip = preferenceString(QStringLiteral("Pre-defined movie settings"));
        texts().choose = preferenceString(QStringLiteral("Choose"));
        // "%@" marks where addMoviePreset puts the name of the copied preset.
        texts().copyFormat = preferenceString(QStringLiteral("%@ Copy"));
        texts().newPreset = preferenceString(QStringLiteral("New Preset"));
        texts().chooseItem = preferenceString(QStringLiteral("Choose…"));
        texts().defaultFolder = preferenceString(QStringLiteral("Ask when saving"));
        return true;
    }();
    (void)once;
}

// The descriptor names "FWTPresetsPrefs", which is the only nib that loadNib builds.
FWTPresetsPrefs::FWTPresetsPrefs(QObject* parent)
    : DXStandardPreferencePane({FWTPresetsPaneIdentifier, QStringLiteral("PreferencePanes/FWTPresets"),
                                QStringLiteral("FWTPresetsPrefs"), QString(), QStringLiteral("FWTPresetsPrefs"), 0.5},
                               parent) {
    localize();
}

FWTPresetsPrefs::~FWTPresetsPrefs() = default;

QString FWTPresetsPrefs::paneName() const { return texts().name; }
QString FWTPresetsPrefs::paneToolTip() const { return texts().toolTip; }

void FWTPresetsPrefs::setFolderChooserForTesting(FolderChooser chooser) { folderChooser() = std::move(chooser); }

// Null until loadNib has made the store and the table. The first selected row is read as an index
// into the store, so the table's rows must follow the store's order.
std::shared_ptr<FWTMoviePreset> FWTPresetsPrefs::selectedPreset() const {
    if (!m_store || !m_tableView || !m_tableView->selectionModel()) {
        return nullptr;
    }
    const QModelIndexList rows = m_tableView->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : m_store->objectInMoviePresetsAtIndex(rows.first().row());
}

// The table allows a single selection, so this replaces any current selection; it does nothing
// before the table exists.
void FWTPresetsPrefs::selectPresetAtRow(int row) {
    if (m_tableView) {
        m_tableView->selectRow(row);
    }
}

// Returns false when nothing is selected, and closeEditSheet then keeps the sheet open. Keys whose
// value is nil are skipped, so an empty field is not reported here.
bool FWTPresetsPrefs::checkEditedPreset() {
    const auto preset = selectedPreset();
    if (!preset) {
        return false;
    }
    using Check = bool (FWTMoviePreset::*)(QVariant*, platform::Error*);
    // Pairs each key with a validator given as a member function pointer, so one loop can run all
    // seven checks in a fixed order.
    struct Step {
        QString key;
        Check check;
    };
    const Step steps[] = {
        {FWTDocumentSettingWidth, &FWTMoviePreset::validateWidth},
        {FWTDocumentSettingHeight, &FWTMoviePreset::validateHeight},
        {FWTDocumentSettingFrameRate, &FWTMoviePreset::validateFrameRate},
        {FWTDocumentSettingPixelAspectRatio,
         qOverload<QVariant*, platform::Error*>(&FWTMoviePreset::validatePixelAspectRatio)},
        {QStringLiteral("startOffset"), &FWTMoviePreset::validateStartOffset},
        {FWTDocumentSettingExportSettingID, &FWTMoviePreset::validateExportSettingID},
        {FWTDocumentSettingPreviewSettingID, &FWTMoviePreset::validatePreviewSettingID},
    };
    bool passed = true;
    // Every present value is checked, so that all messages are current.
    for (const Step& step : steps) {
        QVariant value = preset->value(step.key);
        if (platform::isNil(value)) {
            continue;
        }
        // A fresh Error for each step, so that one failure does not carry over into the next
        // check.
        platform::Error error;
        (preset.get()->*step.check)(&value, &error);
        if (!error.isNull()) {
            passed = false;
        }
    }
    // Only while a sheet is up: storeField and the time unit check box call this after every edit.
    if (m_showing) {
        showPresetInSheet();
    }
    return passed;
}

// Checking before the sheet opens lets a preset's existing problems show at once. The edit-mode
// flag set here is cleared again by a successful closeEditSheet or by closeInfoSheet, and
// m_showing lets storeField accept edits.
void FWTPresetsPrefs::editPreset() {
    const auto preset = selectedPreset();
    if (!preset) {
        return;
    }
    const bool editable = preset->objectForKey(FWTDocumentSettingEditable).toBool();
    // data() is null once the page that owns the sheets has been destroyed, hence the test before
    // it is opened.
    QDialog* sheet = editable ? m_editSheet.data() : m_infoSheet.data();
    checkEditedPreset();
    preset->setObject(true, FWTDocumentSettingPresetInEditMode);
    m_showing = true;
    showPresetInSheet();
    if (sheet) {
        // A sheet on the window of the pane's page.
        sheet->setWindowModality(Qt::WindowModal);
        // open() returns at once, unlike exec(), so the outcome arrives later through the button
        // box's signals.
        sheet->open();
    }
}

// Without a store, the sheet simply closes. With one, a failed check leaves the sheet open with
// m_showing still set; on success the edit-mode flag is cleared first and then the whole store is
// saved.
void FWTPresetsPrefs::closeEditSheet() {
    if (m_store) {
        if (!checkEditedPreset()) {
            return; // the sheet stays open with the messages
        }
        if (const auto preset = selectedPreset()) {
            preset->removeObjectForKey(FWTDocumentSettingPresetInEditMode);
        }
        m_store->saveMoviePresets(this);
    }
    endSheet(m_editSheet);
}

// Edits reach the preset object as they are typed, so undoing them depends on reloading the store
// from what was last saved.
void FWTPresetsPrefs::cancelEditSheet() {
    endSheet(m_editSheet);
    if (m_store) {
        // Back to the presets as last stored; a preset just added goes again.
        m_store->loadMoviePresets(this);
    }
}

// The info sheet is read-only, so it runs no checks and saves nothing; it only clears the flag
// that editPreset set.
void FWTPresetsPrefs::closeInfoSheet() {
    if (const auto preset = selectedPreset()) {
        preset->removeObjectForKey(FWTDocumentSettingPresetInEditMode);
    }
    endSheet(m_infoSheet);
}

void FWTPresetsPrefs::endSheet(QDialog* sheet) {
    // m_showing must be cleared before close(): closing a visible QDialog goes through reject(),
    // and its rejected handler would otherwise run cancelEditSheet or closeInfoSheet again,
    // reloading the presets just after OK saved them.
    m_showing = false;
    if (sheet) {
        sheet->close();
    }
}

// The panel starts in the preset's current folder, with any tilde expanded, and a cancel keeps the
// current path. The chosen folder goes straight into the preset, without storeField and without a
// check.
void FWTPresetsPrefs::editPresetPath() {
    const auto preset = selectedPreset();
    if (!preset) {
        return;
    }
    const QString current = expandTilde(preset->objectForKey(FWTDocumentSettingPath).toString());
    const QString chosen = folderChooser() ? folderChooser()(m_editSheet, texts().choose, current)
                                           : chooseFolderWithPanel(m_editSheet, texts().choose, current);
    if (!chosen.isEmpty()) {
        preset->setObject(chosen, FWTDocumentSettingPath);
    }
    // The pop-up shows the folder (again) either way.
    if (m_pathPopup) {
        showPresetInSheet();
    }
}

// A copy takes all of the selected preset's fields except the edit-mode flag, so "HD" becomes "HD
// Copy". Both kinds get a new UUID and are made editable and enabled, so even a copy of a factory
// preset opens in the edit sheet. The new preset is only in memory until OK saves it.
void FWTPresetsPrefs::addMoviePreset() {
    if (!m_store) {
        return;
    }
    const auto selected = selectedPreset();
    QVariantMap dictionary;
    QString name = texts().newPreset;
    if (selected) {
        dictionary = selected->dictonaryRepresentation();
        // The shared copyFormat is copied first because QString::replace changes its string in
        // place and the "%@" must survive for the next copy.
        name = QString(texts().copyFormat)
                   .replace(QStringLiteral("%@"), selected->objectForKey(FWTDocumentSettingName).toString());
        dictionary.remove(FWTDocumentSettingPresetInEditMode);
    }
    dictionary.insert(FWTDocumentSettingName, name);
    dictionary.insert(FWTDocumentSettingID, UUID::UUIDString());
    dictionary.insert(FWTDocumentSettingEditable, true);
    dictionary.insert(FWTDocumentSettingEnabled, true);
    const auto preset = FWTMoviePreset::moviePresetWithDictionary(dictionary);
    // The count before the insertion is the index of the new last row.
    const qsizetype row = m_store->countOfMoviePresets();
    m_store->insertObjectInMoviePresetsAtIndex(preset, row);
    selectPresetAtRow(int(row));
    editPreset();
}

// Passes the request on to the host by name; the pane itself shows no help.
void FWTPresetsPrefs::helpButtonPushed() {
    DXPreferencesHost::perform(QStringLiteral("FWTMoviePresetsViews"), QStringLiteral("helpButtonPushed"));
}

// Ignored unless a sheet is showing. A nil value removes the key rather than storing an empty
// value, and the check that follows refreshes the sheet's messages.
void FWTPresetsPrefs::storeField(const QString& key, const QVariant& value) {
    const auto preset = selectedPreset();
    if (!preset || !m_showing) {
        return;
    }
    if (platform::isNil(value)) {
        preset->removeObjectForKey(key);
    } else {
        preset->setValue(key, value);
    }
    checkEditedPreset();
}

// Needs the edit sheet even when the info sheet is the one open, because the info label is filled
// at the end of this same method.
void FWTPresetsPrefs::showPresetInSheet() {
    const auto preset = selectedPreset();
    if (!preset || !m_editSheet) {
        return;
    }
    const QSignalBlocker b1(m_name), b2(m_width), b3(m_height), b4(m_frameRate), b5(m_aspectRatio), b6(m_startOffset),
        b7(m_timeUnitFrames), b8(m_exportSetting), b9(m_previewSetting), b10(m_description), b11(m_pathPopup);
    // Nil values show as empty fields.
    auto text = [&](const QString& key) {
        const QVariant v = preset->value(key);
        return platform::isNil(v) ? QString() : v.toString();
    };
    m_name->setText(text(FWTDocumentSettingName));
    m_width->setText(text(FWTDocumentSettingWidth));
    m_height->setText(text(FWTDocumentSettingHeight));
    m_frameRate->setText(text(FWTDocumentSettingFrameRate));
    // findData gives -1 when the preset's ID matches no item, and that leaves the combo with no
    // current item.
    m_aspectRatio->setCurrentIndex(
        m_aspectRatio->findData(preset->objectForKey(FWTDocumentSettingPixelAspectRatioSettingID)));
    m_startOffset->setText(text(QStringLiteral("startOffset")));
    m_timeUnitFrames->setChecked(preset->isFrameBased());
    m_exportSetting->setCurrentIndex(
        m_exportSetting->findData(preset->objectForKey(FWTDocumentSettingExportSettingID)));
    m_previewSetting->setCurrentIndex(
        m_previewSetting->findData(preset->objectForKey(FWTDocumentSettingPreviewSettingID)));
    m_description->setText(text(FWTDocumentSettingDescription));
    const QString path = preset->objectForKey(FWTDocumentSettingPath).toString();
    // Item 0 of the pop-up shows the folder with native separators, or "Ask when saving" when no
    // folder is set; the stored path itself is left unchanged.
    m_pathPopup->setItemText(0, path.isEmpty() ? texts().defaultFolder : QDir::toNativeSeparators(path));
    m_pathPopup->setCurrentIndex(0);
    // Collects messages in the same order as the checks, skipping empty ones; the label is hidden
    // when there are none.
    QStringList messages;
    for (const QString& key :
         {FWTDocumentSettingWidthError, FWTDocumentSettingHeightError, FWTDocumentSettingFrameRateError,
          FWTDocumentSettingPixelAspectRatioError, FWTDocumentSettingStartOffsetError,
          FWTDocumentSettingExportSettingIDError, FWTDocumentSettingPreviewSettingIDError}) {
        const QString message = preset->objectForKey(key).toString();
        if (!message.isEmpty()) {
            messages.append(message);
        }
    }
    m_errors->setText(messages.join(u'\n'));
    m_errors->setVisible(!messages.isEmpty());
    m_info->setText(preset->description());
}

// Must run after the store exists, because the combos are filled from it. Line edits commit on
// editingFinished, which fires on Enter or when focus leaves the field, and combos commit on
// activated, which fires only on a user's choice; both go through storeField.
QDialog* FWTPresetsPrefs::makeEditSheet(QWidget* page) {
    auto* sheet = new QDialog(page);
    sheet->setObjectName(QStringLiteral("editSheet"));
    sheet->setWindowTitle(texts().name);
    auto* form = new QFormLayout;
    m_name = new QLineEdit(sheet);
    m_name->setObjectName(QStringLiteral("presetName"));
    m_width = new QLineEdit(sheet);
    m_width->setObjectName(QStringLiteral("presetWidth"));
    m_height = new QLineEdit(sheet);
    m_height->setObjectName(QStringLiteral("presetHeight"));
    m_frameRate = new QLineEdit(sheet);
    m_frameRate->setObjectName(QStringLiteral("presetFrameRate"));
    m_aspectRatio = new QComboBox(sheet);
    m_aspectRatio->setObjectName(QStringLiteral("presetPixelAspectRatio"));
    // Each aspect ratio item carries its setting ID as item data, and showPresetInSheet finds the
    // item again by that ID.
    for (const FWTPASPSetting& setting : m_store->paspSettings()) {
        m_aspectRatio->addItem(setting.name(), setting.settingID());
    }
    m_startOffset = new QLineEdit(sheet);
    m_startOffset->setObjectName(QStringLiteral("presetStartOffset"));
    m_timeUnitFrames = new QCheckBox(preferenceString(QStringLiteral("Count in frames")), sheet);
    m_exportSetting = new QComboBox(sheet);
    m_exportSetting->setObjectName(QStringLiteral("presetExportSetting"));
    m_previewSetting = new QComboBox(sheet);
    m_previewSetting->setObjectName(QStringLiteral("presetPreviewSetting"));
    // Export and preview combos are filled in the same way; when the store has no such settings
    // file, that combo stays empty.
    for (auto [combo, file] : {std::pair{m_exportSetting, &m_store->exportSettings()},
                               std::pair{m_previewSetting, &m_store->previewSettings()}}) {
        if (*file) {
            for (const moviekit::ExportSetting& setting : (*file)->settings()) {
                combo->addItem(setting.name, setting.settingID);
            }
        }
    }
    // Item 0 shows the current folder, index 1 is a separator and "Choose…" is last; the
    // activation handler tests for that last index.
    m_pathPopup = new QComboBox(sheet);
    m_pathPopup->setObjectName(QStringLiteral("pathPopup"));
    m_pathPopup->addItem(texts().defaultFolder);
    m_pathPopup->insertSeparator(1);
    m_pathPopup->addItem(texts().chooseItem);
    m_description = new QLineEdit(sheet);
    m_description->setObjectName(QStringLiteral("presetDescription"));
    form->addRow(preferenceString(QStringLiteral("Name:")), m_name);
    form->addRow(preferenceString(QStringLiteral("Width:")), m_width);
    form->addRow(preferenceString(QStringLiteral("Height:")), m_height);
    form->addRow(preferenceString(QStringLiteral("Frame rate:")), m_frameRate);
    form->addRow(preferenceString(QStringLiteral("Pixel aspect ratio:")), m_aspectRatio);
    form->addRow(preferenceString(QStringLiteral("Start:")), m_startOffset);
    form->addRow(QString(), m_timeUnitFrames);
    form->addRow(preferenceString(QStringLiteral("Export setting:")), m_exportSetting);
    form->addRow(preferenceString(QStringLiteral("Preview setting:")), m_previewSetting);
    form->addRow(preferenceString(QStringLiteral("Save in:")), m_pathPopup);
    form->addRow(preferenceString(QStringLiteral("Description:")), m_description);

    connect(m_name, &QLineEdit::editingFinished, this, [this] { storeField(FWTDocumentSettingName, m_name->text()); });
    connect(m_width, &QLineEdit::editingFinished, this,
            [this] { storeField(FWTDocumentSettingWidth, numberOrNil(m_width->text(), true)); });
    connect(m_height, &QLineEdit::editingFinished, this,
            [this] { storeField(FWTDocumentSettingHeight, numberOrNil(m_height->text(), true)); });
    connect(m_frameRate, &QLineEdit::editingFinished, this,
            [this] { storeField(FWTDocumentSettingFrameRate, numberOrNil(m_frameRate->text(), false)); });
    connect(m_aspectRatio, &QComboBox::activated, this,
            [this] { storeField(FWTDocumentSettingPixelAspectRatioSettingID, m_aspectRatio->currentData()); });
    // The start offset is kept as trimmed text, and blank text removes the key.
    connect(m_startOffset, &QLineEdit::editingFinished, this, [this] {
        const QString text = m_startOffset->text().trimmed();
        storeField(QStringLiteral("startOffset"), text.isEmpty() ? QVariant() : QVariant(text));
    });
    // Does not go through storeField, so it does not look at m_showing; it sets the preset's time
    // unit directly and then checks the preset again.
    connect(m_timeUnitFrames, &QCheckBox::clicked, this, [this](bool frames) {
        if (const auto preset = selectedPreset()) {
            preset->setIsFrameBased(frames);
            checkEditedPreset();
        }
    });
    connect(m_exportSetting, &QComboBox::activated, this,
            [this] { storeField(FWTDocumentSettingExportSettingID, m_exportSetting->currentData()); });
    connect(m_previewSetting, &QComboBox::activated, this,
            [this] { storeField(FWTDocumentSettingPreviewSettingID, m_previewSetting->currentData()); });
    connect(m_description, &QLineEdit::editingFinished, this,
            [this] { storeField(FWTDocumentSettingDescription, m_description->text()); });
    // Only the last item, "Choose…", acts; picking the folder line changes nothing.
    connect(m_pathPopup, &QComboBox::activated, this, [this](int index) {
        if (index == m_pathPopup->count() - 1) {
            editPresetPath();
        }
    });

    m_errors = new QLabel(sheet);
    m_errors->setObjectName(QStringLiteral("presetErrors"));
    m_errors->setStyleSheet(QStringLiteral("color: #b00020"));
    m_errors->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, sheet);
    // The button box does not close the dialog on its own, so a failed check in closeEditSheet
    // leaves the sheet open showing its messages.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { closeEditSheet(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { cancelEditSheet(); });
    // Escape and the window's close button cancel, as the Cancel button does.
    connect(sheet, &QDialog::rejected, this, [this] {
        // After OK or Cancel has already closed the sheet, m_showing is false, so nothing runs
        // twice.
        if (m_showing) {
            cancelEditSheet();
        }
    });
    auto* layout = new QVBoxLayout(sheet);
    layout->addLayout(form);
    layout->addWidget(m_errors);
    layout->addWidget(buttons);
    return sheet;
}

// A read-only sheet holding the preset's description; both OK and Escape end it through
// closeInfoSheet.
QDialog* FWTPresetsPrefs::makeInfoSheet(QWidget* page) {
    auto* sheet = new QDialog(page);
    sheet->setObjectName(QStringLiteral("infoSheet"));
    sheet->setWindowTitle(texts().name);
    m_info = new QLabel(sheet);
    m_info->setObjectName(QStringLiteral("presetInfo"));
    m_info->setWordWrap(true);
    m_info->setMinimumWidth(360);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, sheet);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { closeInfoSheet(); });
    connect(sheet, &QDialog::rejected, this, [this] {
        if (m_showing) {
            closeInfoSheet();
        }
    });
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(m_info);
    layout->addWidget(buttons);
    return sheet;
}

// Each accepted call replaces the store, which must exist before the table model and the sheets
// that read it. The page owns the table, the model and both sheets, so the sheet QPointers become
// null when the page is destroyed.
std::unique_ptr<QWidget> FWTPresetsPrefs::loadNib(const QString& nibName) {
    if (nibName != QStringLiteral("FWTPresetsPrefs")) {
        return nullptr;
    }
    m_store = std::make_unique<FWTMoviePresets>();
    auto page = std::make_unique<QWidget>();
    page->setObjectName(nibName);
    auto* layout = new QVBoxLayout(page.get());
    layout->setContentsMargins(20, 16, 20, 16);
    m_tableModel = new FWTPresetsTableModel(m_store.get(), page.get());
    m_tableView = new QTableView(page.get());
    m_tableView->setObjectName(QStringLiteral("moviePresetsTableView"));
    m_tableView->setModel(m_tableModel);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->verticalHeader()->hide();
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    // Column widths are in pixels; the last column stretches to fill the rest.
    m_tableView->setColumnWidth(FWTPresetsTableModel::EnabledColumn, 36);
    m_tableView->setColumnWidth(FWTPresetsTableModel::NameColumn, 300);
    m_tableView->setColumnWidth(FWTPresetsTableModel::SizeColumn, 120);
    layout->addWidget(m_tableView);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("+"), page.get());
    add->setObjectName(QStringLiteral("addButton"));
    add->setToolTip(preferenceString(QStringLiteral("New preset, or a copy of the selected one")));
    connect(add, &QPushButton::clicked, this, [this] { addMoviePreset(); });
    auto* edit = new QPushButton(preferenceString(QStringLiteral("Edit…")), page.get());
    connect(edit, &QPushButton::clicked, this, [this] { editPreset(); });
    auto* help = new QPushButton(QStringLiteral("?"), page.get());
    connect(help, &QPushButton::clicked, this, [this] { helpButtonPushed(); });
    buttons->addWidget(add);
    buttons->addWidget(edit);
    buttons->addStretch();
    buttons->addWidget(help);
    layout->addLayout(buttons);
    m_editSheet = makeEditSheet(page.get());
    m_infoSheet = makeInfoSheet(page.get());
    page->setMinimumSize(640, 380);
    return page;
}

// Relies on loadNib having already created m_tableView; the double click opens the same sheet as
// the Edit button.
void FWTPresetsPrefs::awakeFromNib() {
    DXStandardPreferencePane::awakeFromNib();
    connect(m_tableView, &QTableView::doubleClicked, this, [this] { editPreset(); });
}
