/*
 * Builds the shortcuts preference pane. loadNib creates the outline view over an
 * FWTShortcutsModel, a hotkey delegate obtained from the host, the speech check box and the reset
 * button. awakeFromNib then starts watching the user defaults and expands the outline. A change of
 * the shortcut table or the speech default makes the model reload and asks host objects to refresh
 * menu key equivalents and speech recognition. The hotkey controller exposes the selected record
 * as a "selection" object that reads and writes through the model, so the hotkey cell edits the
 * same table.
 */
#include "FWTShortcutsPrefs.h"

#include "DXPreferencesHost.h"
#include "UserDefaults.h"

#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Localized pane strings, shared by every instance and filled once by localize.
struct Texts {
    QString name;
    QString toolTip;
    QString speech;
    QString reset;
};

// A function-local static exists before first use, whatever the order of static initialization.
Texts& texts() {
    static Texts t;
    return t;
}

} // namespace

class FWTShortcutsHotKeyController::Selection : public platform::Object {
public:
    // The pane is not owned; the Selection is a child of the controller.
    explicit Selection(FWTShortcutsPrefs* pane, QObject* parent) : platform::Object(parent), m_pane(pane) {}
    QVariant value(const QString& key) const override {
        // With no selection the index is invalid, record returns an empty map and every key reads
        // as invalid.
        return m_pane->model()->record(m_pane->selectedRecord()).value(key);
    }
    bool setValue(const QString& key, const QVariant& value) override {
        // With no selection this returns false, because setRecordValue rejects an invalid index.
        return m_pane->model()->setRecordValue(m_pane->selectedRecord(), key, value);
    }

private:
    FWTShortcutsPrefs* m_pane;
};

FWTShortcutsHotKeyController::FWTShortcutsHotKeyController(FWTShortcutsPrefs* pane)
    : m_pane(pane), m_selection(new Selection(pane, this)) {}

QVariant FWTShortcutsHotKeyController::value(const QString& key) const {
    if (key == QStringLiteral("selection")) {
        // "selection" is null while no row is selected.
        return m_pane->selectedRecord().isValid() ? QVariant::fromValue<QObject*>(m_selection) : QVariant();
    }
    return platform::Object::value(key);
}

bool FWTShortcutsHotKeyController::setValue(const QString& key, const QVariant& value) {
    // Writes of every key, "selection" included, go to the base object unchanged.
    return platform::Object::setValue(key, value);
}

void FWTShortcutsPrefs::localize() {
    // The static initializer does the lookups once per process, when the first pane is made; later
    // calls do nothing.
    static const bool once = [] {
        texts().name = preferenceString(QStringLiteral("Shortcuts"));
        texts().toolTip = preferenceString(QStringLiteral("Keyboard and Speech Shortcuts"));
        texts().speech = preferenceString(QStringLiteral("Listen to spoken commands"));
        texts().reset = preferenceString(QStringLiteral("Reset to Defaults"));
        return true;
    }();
    (void)once;
}

FWTShortcutsPrefs::FWTShortcutsPrefs(QObject* parent)
    : DXStandardPreferencePane({FWTShortcutsPaneIdentifier, QStringLiteral("PreferencePanes/FWTShortcuts"),
                                QStringLiteral("FWTShortcutsPrefs"), QString(), QStringLiteral("FWTShortcutsPrefs"),
                                0.5},
                               parent) {
    localize();
}

FWTShortcutsPrefs::~FWTShortcutsPrefs() { removeKeyValueObserving(); }

QString FWTShortcutsPrefs::paneName() const { return texts().name; }
QString FWTShortcutsPrefs::paneToolTip() const { return texts().toolTip; }

// Null until loadNib has run.
QObject* FWTShortcutsPrefs::hotKeyController() const { return m_hotKeyController.get(); }

QModelIndex FWTShortcutsPrefs::selectedRecord() const {
    if (!m_outlineView || !m_outlineView->selectionModel()) {
        return {};
    }
    const QModelIndexList rows = m_outlineView->selectionModel()->selectedRows();
    // SingleSelection leaves at most one row selected; its column 0 index is returned.
    return rows.isEmpty() ? QModelIndex() : rows.first();
}

bool FWTShortcutsPrefs::shouldSelectItem(const QModelIndex& index) const {
    const QVariantMap record = m_model ? m_model->record(index) : QVariantMap();
    // The same rule as the model's flags: only records whose Type is present and is not "Category"
    // can be selected.
    return record.contains(QStringLiteral("Type"))
           && record.value(QStringLiteral("Type")).toString() != QStringLiteral("Category");
}

std::unique_ptr<QWidget> FWTShortcutsPrefs::loadNib(const QString& nibName) {
    // Only the pane's own nib name builds a page; any other name gives null.
    if (nibName != QStringLiteral("FWTShortcutsPrefs")) {
        return nullptr;
    }
    auto page = std::make_unique<QWidget>();
    page->setObjectName(nibName);
    auto* layout = new QVBoxLayout(page.get());
    layout->setContentsMargins(20, 16, 20, 16);
    // Model and view are owned by the page through Qt parenting; the pane keeps raw pointers only.
    m_model = new FWTShortcutsModel(page.get());
    m_outlineView = new QTreeView(page.get());
    m_outlineView->setObjectName(QStringLiteral("outlineView"));
    m_outlineView->setModel(m_model);
    m_outlineView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_outlineView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_outlineView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked);
    m_outlineView->setAlternatingRowColors(true);
    // Branch decorations go into the Action column, so the check box column stays narrow at the
    // left.
    m_outlineView->setTreePosition(FWTShortcutsModel::ActionColumn);
    m_outlineView->header()->setStretchLastSection(true);
    m_outlineView->setColumnWidth(FWTShortcutsModel::EnabledColumn, 36);
    m_outlineView->setColumnWidth(FWTShortcutsModel::ActionColumn, 240);
    m_outlineView->setColumnWidth(FWTShortcutsModel::HotkeyColumn, 130);
    // The application's key-combination editor, which asks this pane for its controller.
    m_hotKeyController = std::make_unique<FWTShortcutsHotKeyController>(this);
    // If the host provides no DXHotkeyCell delegate, the column keeps the view's default editor.
    if (auto* cell =
            qobject_cast<QAbstractItemDelegate*>(DXPreferencesHost::makeObject(QStringLiteral("DXHotkeyCell"), this))) {
        // setItemDelegateForColumn does not take ownership, so the view is made the delegate's
        // parent.
        cell->setParent(m_outlineView);
        m_outlineView->setItemDelegateForColumn(FWTShortcutsModel::HotkeyColumn, cell);
    }
    layout->addWidget(m_outlineView);

    auto* bottom = new QHBoxLayout;
    auto* speech = new QCheckBox(texts().speech, page.get());
    speech->setObjectName(QStringLiteral("speechRecognitionCheckbox"));
    // The check box stays bound to the speech recognition default.
    bindCheckBoxToDefault(speech, FWTSpeechRecognitionKey);
    auto* reset = new QPushButton(texts().reset, page.get());
    reset->setObjectName(QStringLiteral("resetButton"));
    // Reset only removes keys; the model refreshes through the change handling of the defaults.
    connect(reset, &QPushButton::clicked, this, [this] { resetToDefaults(); });
    bottom->addWidget(speech);
    bottom->addStretch();
    bottom->addWidget(reset);
    layout->addLayout(bottom);
    page->setMinimumSize(640, 420);
    return page;
}

void FWTShortcutsPrefs::awakeFromNib() {
    DXStandardPreferencePane::awakeFromNib();
    // Observing starts only after the view and model exist, so reload and expand have something to
    // act on.
    setupKeyValueObserving();
    expandAllOutlineViewRows();
}

void FWTShortcutsPrefs::setupKeyValueObserving() {
    // Removing any earlier connection first keeps a second call from connecting twice.
    removeKeyValueObserving();
    m_observation = connect(&platform::UserDefaults::standardUserDefaults(), &platform::UserDefaults::valueChanged,
                            this, [this](const QString& key) { defaultChanged(key); });
}

void FWTShortcutsPrefs::removeKeyValueObserving() { disconnect(m_observation); }

void FWTShortcutsPrefs::defaultChanged(const QString& key) {
    if (key == FWTShortcutsModel::UserShortcutsKey) {
        if (m_model) {
            // The model is null until loadNib has run.
            m_model->reload();
        }
        DXPreferencesHost::perform(QStringLiteral("ShortcutPresets"), QStringLiteral("installMenuKeyEquivalents"));
        // At the next turn, once the outline holds the new content.
        QTimer::singleShot(0, this, [this] { expandAllOutlineViewRows(); });
        // Speech recognition is set up again, since spoken commands come from the same table.
        DXPreferencesHost::perform(QStringLiteral("FWTSpeechRecognition"), QStringLiteral("setupSpeechRecognition"));
    } else if (key == FWTSpeechRecognitionKey) {
        DXPreferencesHost::perform(QStringLiteral("FWTSpeechRecognition"), QStringLiteral("setupSpeechRecognition"));
    }
}

void FWTShortcutsPrefs::expandAllOutlineViewRows() {
    if (!m_outlineView) {
        return;
    }
    m_outlineView->expandAll();
    int rows = 0;
    // Counts each category row plus its records: two categories with 3 and 2 records give 4 + 3 =
    // 7.
    for (int category = 0; category < m_model->rowCount(); ++category) {
        rows += 1 + m_model->rowCount(m_model->index(category, 0));
    }
    // The first shortcut is selected only when there are at least three rows and the first
    // category has records; otherwise the selection stays as it was.
    if (rows >= 3 && m_model->rowCount(m_model->index(0, 0)) > 0) {
        // Row 1: the first shortcut under the first category.
        m_outlineView->selectionModel()->select(m_model->index(0, 0, m_model->index(0, 0)),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // The current index goes to the Action column, on the selected row's name cell.
        m_outlineView->setCurrentIndex(m_model->index(0, FWTShortcutsModel::ActionColumn, m_model->index(0, 0)));
    }
}

void FWTShortcutsPrefs::resetToDefaults() {
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    // Removing the keys rather than writing values is what resets them; if the removals are
    // reported as changes, defaultChanged then reloads the table, the menus and speech setup.
    defaults.removeObjectForKey(FWTSpeechRecognitionKey);
    defaults.removeObjectForKey(FWTShortcutsModel::UserShortcutsKey);
}
