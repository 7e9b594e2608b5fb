// The Shortcuts pane over the factory table: an edit installs the table and rebuilds speech
// once, a speech switch change rebuilds speech only, reset restores the factory table, and
// category rows cannot be selected and show no check box.
#include "DXHotkeyCell.h"
#include "DXPreferencesHost.h"
#include "FWTShortcutsPrefs.h"
#include "Object.h"
#include "ShortcutPresets.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Each test starts from fresh standard defaults, with the factory shortcut table and the speech
// switch (off) registered. It also registers the two class methods the pane calls by name through
// the host as counters, so a test can count how often the menu key equivalents and the spoken
// commands are applied again.
class FWTShortcutsPrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset comes first so a table stored by an earlier test cannot leak into this one.
        platform::UserDefaults::resetStandardUserDefaultsForTesting();
        ShortcutPresets::registerDefaultShortcuts();
        platform::UserDefaults::standardUserDefaults().registerDefaults({{FWTSpeechRecognitionKey, false}});
        DXPreferencesHost::resetForTesting();
        DXPreferencesHost::registerClassMethod(QStringLiteral("ShortcutPresets"),
                                               QStringLiteral("installMenuKeyEquivalents"),
                                               [this](const QVariantList&) {
                                                   ++installs;
                                                   return QVariant();
                                               });
        DXPreferencesHost::registerClassMethod(QStringLiteral("FWTSpeechRecognition"),
                                               QStringLiteral("setupSpeechRecognition"), [this](const QVariantList&) {
                                                   ++speechSetups;
                                                   return QVariant();
                                               });
        // The hot-key column's cell editor is made through this factory and given the controller
        // read from the parent's "hotKeyController" property, which FWTShortcutsPrefs exposes
        // through Q_PROPERTY.
        DXPreferencesHost::registerFactory(QStringLiteral("DXHotkeyCell"), [](QObject* parent) {
            auto* cell = new DXHotkeyCell(parent);
            cell->setHotKeyController(parent->property("hotKeyController").value<QObject*>());
            return cell;
        });
    }
    // The registered lambdas capture this fixture, so they are cleared before it is destroyed.
    void TearDown() override { DXPreferencesHost::resetForTesting(); }

    QVariantMap selectedRecord(FWTShortcutsPrefs& pane) { return pane.model()->record(pane.selectedRecord()); }
    // Reads the persistent domain only, so the registered factory table does not count; an empty
    // list means no user table was stored.
    QVariantList storedTable() {
        return platform::UserDefaults::standardUserDefaults()
            .persistentDomain()
            .value(QStringLiteral("User Shortcuts"))
            .toList();
    }

    int installs = 0;
    int speechSetups = 0;
};

TEST_F(FWTShortcutsPrefsTest, OpensExpandedWithTheFirstShortcutSelected) {
    FWTShortcutsPrefs pane;
    ASSERT_NE(pane.paneView(), nullptr);
    FWTShortcutsModel* model = pane.model();
    // There are at least two top-level categories, so the first and the last checked below are
    // different rows.
    ASSERT_GE(model->rowCount(), 2);
    EXPECT_TRUE(pane.outlineView()->isExpanded(model->index(0, 0)));
    EXPECT_TRUE(pane.outlineView()->isExpanded(model->index(model->rowCount() - 1, 0)));
    // Expansion selects outline row 1, which is the first record under the first category.
    EXPECT_EQ(selectedRecord(pane).value(QStringLiteral("Name")).toString(), QStringLiteral("Capture Frame"));
    // The cell editor of the hot-key column is the application's, holding the pane's controller.
    auto* cell =
        qobject_cast<DXHotkeyCell*>(pane.outlineView()->itemDelegateForColumn(FWTShortcutsModel::HotkeyColumn));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->hotKeyController(), pane.hotKeyController());
    // Building the pane applies nothing; only a change to one of the two defaults does.
    EXPECT_EQ(installs, 0);
    EXPECT_EQ(speechSetups, 0);
}

TEST_F(FWTShortcutsPrefsTest, CategoryRowsAreNotSelectableAndShowNoCheckBox) {
    FWTShortcutsPrefs pane;
    ASSERT_NE(pane.paneView(), nullptr);
    FWTShortcutsModel* model = pane.model();
    // Top-level row 0 is a category, so none of its columns may be selected.
    const QModelIndex category = model->index(0, FWTShortcutsModel::ActionColumn);
    EXPECT_FALSE(pane.shouldSelectItem(category));
    EXPECT_FALSE(model->flags(category) & Qt::ItemIsSelectable);
    EXPECT_TRUE(model->flags(category) & Qt::ItemIsEnabled); // the name stays readable
    EXPECT_FALSE(model->flags(model->index(0, FWTShortcutsModel::HotkeyColumn)) & Qt::ItemIsEnabled);
    EXPECT_FALSE(model->data(model->index(0, FWTShortcutsModel::EnabledColumn), Qt::CheckStateRole).isValid());
    EXPECT_TRUE(model->data(category, Qt::FontRole).value<QFont>().bold());

    // Row 0 under the first category is its first shortcut, which starts enabled and checked.
    const QModelIndex record = model->index(0, FWTShortcutsModel::EnabledColumn, model->index(0, 0));
    EXPECT_TRUE(pane.shouldSelectItem(record));
    EXPECT_TRUE(model->flags(record) & Qt::ItemIsUserCheckable);
    EXPECT_EQ(model->data(record, Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_FALSE(model->data(record, Qt::FontRole).value<QFont>().bold());

    // Selecting a category through the view leaves it unselected.
    pane.outlineView()->selectionModel()->select(model->index(1, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Top-level row 1 is also a category, so the selection model refuses it even when asked to
    // clear and select.
    EXPECT_FALSE(pane.outlineView()->selectionModel()->isRowSelected(1, QModelIndex()));
}

TEST_F(FWTShortcutsPrefsTest, AnEditInstallsTheTableAndRebuildsSpeechOnce) {
    FWTShortcutsPrefs pane;
    ASSERT_NE(pane.paneView(), nullptr);
    // The hot-key dictionary's values matter only in being stored and compared unchanged.
    const QVariantMap hotkey{{QStringLiteral("KeyCode"), 3}, {QStringLiteral("ModifierFlags"), 1048576}};
    // The hot-key editor's way: the controller's selected record.
    ASSERT_TRUE(platform::setValueForKeyPath(pane.hotKeyController(), QStringLiteral("selection.Hotkey"), hotkey));
    // One write through the "selection.Hotkey" key path rewrites "User Shortcuts" once, so the
    // install and the speech setup each run exactly once.
    EXPECT_EQ(installs, 1);
    EXPECT_EQ(speechSetups, 1);
    const QVariantList stored = storedTable();
    ASSERT_FALSE(stored.isEmpty());
    // The stored table nests shortcuts under each category's "Items"; [0]["Items"][0] is the
    // selected first shortcut.
    const QVariantMap first = stored[0].toMap()[QStringLiteral("Items")].toList()[0].toMap();
    EXPECT_EQ(first.value(QStringLiteral("Hotkey")).toMap(), hotkey);
    // The same value again changes nothing.
    ASSERT_TRUE(platform::setValueForKeyPath(pane.hotKeyController(), QStringLiteral("selection.Hotkey"), hotkey));
    // Writing an equal value leaves the default unchanged, so nothing is applied again and
    // installs stays at 1.
    EXPECT_EQ(installs, 1);

    // The check box of a shortcut.
    FWTShortcutsModel* model = pane.model();
    // Row 1 under the first category is the second shortcut, not the selected one.
    const QModelIndex enabled = model->index(1, FWTShortcutsModel::EnabledColumn, model->index(0, 0));
    EXPECT_TRUE(model->setData(enabled, Qt::Unchecked, Qt::CheckStateRole));
    // A check box change rewrites the table just like a hot-key edit, so both counters step to 2.
    EXPECT_EQ(installs, 2);
    EXPECT_EQ(speechSetups, 2);
    QApplication::processEvents(); // the deferred expansion selects the first shortcut again
    EXPECT_EQ(selectedRecord(pane).value(QStringLiteral("Name")).toString(), QStringLiteral("Capture Frame"));
    EXPECT_EQ(model->data(enabled, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

    // The speech switch rebuilds speech only.
    pane.paneView()->findChild<QCheckBox*>(QStringLiteral("speechRecognitionCheckbox"))->click();
    // The box started off, so one click stores true.
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults().boolForKey(FWTSpeechRecognitionKey));
    EXPECT_EQ(installs, 2);
    // Installs stays at 2 because only the table drives the menu key equivalents; the speech
    // switch reruns the speech setup alone.
    EXPECT_EQ(speechSetups, 3);
}

TEST_F(FWTShortcutsPrefsTest, ResetRestoresTheFactoryTableAndSpeechAndReinstallsBoth) {
    FWTShortcutsPrefs pane;
    ASSERT_NE(pane.paneView(), nullptr);
    // The factory table is captured before any edit, so it can be compared after the reset.
    const QVariantList factory = ShortcutPresets::factoryShortcuts();
    FWTShortcutsModel* model = pane.model();
    // Setting the first shortcut's spoken phrase to "snap" stores a user table that differs from
    // the factory one.
    ASSERT_TRUE(model->setData(model->index(0, FWTShortcutsModel::SpeechColumn, model->index(0, 0)),
                               QStringLiteral("snap"), Qt::EditRole));
    platform::UserDefaults::standardUserDefaults().setBool(true, FWTSpeechRecognitionKey);
    // The counters are zeroed so that only calls caused by the reset are counted.
    installs = speechSetups = 0;

    pane.paneView()->findChild<QPushButton*>(QStringLiteral("resetButton"))->click();
    // Reset removes the key instead of writing factory values, so reading it falls back to the
    // registered table.
    EXPECT_FALSE(
        platform::UserDefaults::standardUserDefaults().persistentDomain().contains(QStringLiteral("User Shortcuts")));
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults().boolForKey(FWTSpeechRecognitionKey));
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults().arrayForKey(QStringLiteral("User Shortcuts")), factory);
    // Removing the table triggers one install.
    EXPECT_EQ(installs, 1);
    EXPECT_EQ(speechSetups, 2); // once for each default
    // The model reloads after the reset, so the first shortcut shows its factory phrase again.
    EXPECT_EQ(
        model->data(model->index(0, FWTShortcutsModel::SpeechColumn, model->index(0, 0)), Qt::DisplayRole).toString(),
        QStringLiteral("capture"));
}

TEST_F(FWTShortcutsPrefsTest, AnOutlineOfFewerThanThreeRowsKeepsItsSelection) {
    // One category with one shortcut gives two rows once expanded, fewer than the three needed for
    // the pane to select row 1.
    const QVariantList small{QVariantMap{
        {QStringLiteral("Type"), QStringLiteral("Category")},
        {QStringLiteral("Name"), QStringLiteral("Only")},
        {QStringLiteral("Items"), QVariantList{QVariantMap{{QStringLiteral("Type"), QStringLiteral("Item")},
                                                           {QStringLiteral("Name"), QStringLiteral("One")}}}}}};
    // The table is stored before the pane exists, so the pane loads it instead of the factory
    // table.
    platform::UserDefaults::standardUserDefaults().setObject(small, QStringLiteral("User Shortcuts"));
    FWTShortcutsPrefs pane;
    ASSERT_NE(pane.paneView(), nullptr);
    // No selection is made, but the category is still expanded.
    EXPECT_FALSE(pane.selectedRecord().isValid());
    EXPECT_TRUE(pane.outlineView()->isExpanded(pane.model()->index(0, 0)));
}

} // namespace
