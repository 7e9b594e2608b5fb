// The Movie Presets pane over the shipped factory presets: copy, new, a failing check that
// keeps the sheet open, cancel, the information sheet, the check boxes and the folder.
#include "FWTMoviePreset.h"
#include "FWTMoviePresets.h"
#include "FWTPresetsPrefs.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh pane over the shipped factory presets, with the standard user defaults
// reset so nothing stored earlier leaks in.
class FWTPresetsPrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::UserDefaults::resetStandardUserDefaultsForTesting();
        // The store writes its file: what earlier tests stored must go.
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(FWTUserMoviePresetsKey);
        // Clearing the enabled flags as well means every factory preset starts with its shipped
        // flag.
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(FWTMovieFactoryPresetsEnabledKey);
        ASSERT_NE(pane.paneView(), nullptr);
        // The store is taken only after the pane's view has been asserted to exist.
        store = pane.moviePresetsDataModel();
        ASSERT_GT(store->countOfMoviePresets(), 0);
        // This baseline is what every count is compared with; user presets follow the factory
        // rows, so row factoryCount is the first user preset.
        factoryCount = store->countOfMoviePresets();
    }
    // The folder chooser is a static hook, and a test's lambda may capture locals by reference, so
    // it must not outlive the test.
    void TearDown() override { FWTPresetsPrefs::setFolderChooserForTesting(nullptr); }

    // Reads what was actually saved under the user key, not the in-memory list.
    QVariantList storedUserPresets() {
        return platform::UserDefaults::standardUserDefaults().arrayForKey(FWTUserMoviePresetsKey);
    }
    // A preset that passes its checks.
    void fillValidPreset(FWTMoviePreset& preset) {
        // 640 × 480 at 12 frames per second is a combination the checks accept.
        preset.setObject(640, FWTDocumentSettingWidth);
        preset.setObject(480, FWTDocumentSettingHeight);
        preset.setObject(12.0, FWTDocumentSettingFrameRate);
    }

    FWTPresetsPrefs pane;
    FWTMoviePresets* store = nullptr;
    qsizetype factoryCount = 0;
};

// With a row selected, adding copies that preset: " Copy" is appended to the name, it gets a new
// identifier, becomes editable and enabled, keeps the width and opens in the edit sheet.
TEST_F(FWTPresetsPrefsTest, CopyingAFactoryPresetGivesAnEditableEnabledCopyInTheEditSheet) {
    pane.selectPresetAtRow(0);
    const auto original = pane.selectedPreset();
    ASSERT_TRUE(original);
    const QString name = original->objectForKey(FWTDocumentSettingName).toString();
    pane.addMoviePreset();
    ASSERT_EQ(store->countOfMoviePresets(), factoryCount + 1);
    const auto copy = pane.selectedPreset();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->objectForKey(FWTDocumentSettingName).toString(), name + QStringLiteral(" Copy"));
    EXPECT_TRUE(copy->objectForKey(FWTDocumentSettingEditable).toBool());
    EXPECT_TRUE(copy->objectForKey(FWTDocumentSettingEnabled).toBool());
    // Only the identifier's length is checked, not its form.
    EXPECT_EQ(copy->objectForKey(FWTDocumentSettingID).toString().size(), 36);
    EXPECT_NE(copy->objectForKey(FWTDocumentSettingID), original->objectForKey(FWTDocumentSettingID));
    EXPECT_EQ(copy->objectForKey(FWTDocumentSettingWidth), original->objectForKey(FWTDocumentSettingWidth));
    EXPECT_TRUE(copy->isInEditMode());
    EXPECT_TRUE(pane.editSheet()->isVisible());
    EXPECT_FALSE(pane.infoSheet()->isVisible());
    EXPECT_EQ(pane.editSheet()->findChild<QLineEdit*>(QStringLiteral("presetName"))->text(),
              name + QStringLiteral(" Copy"));
    // The sheet's screenshot goes to the artifacts folder; a failed write fails the test.
    EXPECT_TRUE(pane.editSheet()->grab().save(platform::testing::artifactsDir(QStringLiteral("preferences"))
                                              + QStringLiteral("/presets-edit-sheet.png")));

    // Closing a valid sheet ends edit mode and stores exactly one user preset; factory presets are
    // not written under the user key.
    pane.closeEditSheet();
    EXPECT_FALSE(pane.editSheet()->isVisible());
    EXPECT_FALSE(copy->isInEditMode());
    ASSERT_EQ(storedUserPresets().size(), 1);
    EXPECT_EQ(storedUserPresets()[0].toMap().value(FWTDocumentSettingName).toString(), name + QStringLiteral(" Copy"));
}

TEST_F(FWTPresetsPrefsTest, ANewPresetHasOnlyNameIdentifierAndTheTwoFlags) {
    // With no selection, adding creates a blank preset instead of a copy.
    pane.moviePresetsTableView()->clearSelection();
    pane.addMoviePreset();
    const auto preset = pane.selectedPreset();
    ASSERT_TRUE(preset);
    QStringList keys = preset->allKeys();
    // The edit-mode marker is not a setting and is left out of the comparison.
    keys.removeAll(FWTDocumentSettingPresetInEditMode);
    // The checks may have left their (empty) message keys; the values are these four.
    QStringList values;
    for (const QString& key : keys) {
        // Keys ending in "Error" are message slots the checks may add, so they are filtered out.
        if (!key.endsWith(QStringLiteral("Error"))) {
            values.append(key);
        }
    }
    values.sort();
    EXPECT_EQ(values, (QStringList{FWTDocumentSettingEditable, FWTDocumentSettingEnabled, FWTDocumentSettingID,
                                   FWTDocumentSettingName}));
    EXPECT_EQ(preset->objectForKey(FWTDocumentSettingName).toString(), QStringLiteral("New Preset"));
    EXPECT_TRUE(pane.editSheet()->isVisible());
}

TEST_F(FWTPresetsPrefsTest, AFailingCheckKeepsTheSheetOpenAndStoresNothing) {
    pane.moviePresetsTableView()->clearSelection();
    pane.addMoviePreset();
    const auto preset = pane.selectedPreset();
    ASSERT_TRUE(preset);
    fillValidPreset(*preset);
    // Typed into the sheet: a width of 0.
    auto* width = pane.editSheet()->findChild<QLineEdit*>(QStringLiteral("presetWidth"));
    // Setting the text and emitting editingFinished stands for the user typing; the preset takes
    // the value at once.
    width->setText(QStringLiteral("0"));
    emit width->editingFinished();
    EXPECT_EQ(preset->objectForKey(FWTDocumentSettingWidth).toLongLong(), 0);
    // A width of 0 fails, so closing is refused: the sheet stays, edit mode stays, nothing is
    // stored and the label shows the width error text.
    EXPECT_FALSE(pane.checkEditedPreset());
    pane.closeEditSheet();
    EXPECT_TRUE(pane.editSheet()->isVisible());
    EXPECT_TRUE(preset->isInEditMode());
    EXPECT_TRUE(storedUserPresets().isEmpty());
    auto* errors = pane.editSheet()->findChild<QLabel*>(QStringLiteral("presetErrors"));
    EXPECT_FALSE(errors->text().isEmpty());
    EXPECT_EQ(errors->text(), preset->objectForKey(FWTDocumentSettingWidthError).toString());

    // With a width of 720 the same sheet closes and the preset is stored.
    width->setText(QStringLiteral("720"));
    emit width->editingFinished();
    EXPECT_TRUE(pane.checkEditedPreset());
    pane.closeEditSheet();
    EXPECT_FALSE(pane.editSheet()->isVisible());
    EXPECT_EQ(storedUserPresets().size(), 1);
}

TEST_F(FWTPresetsPrefsTest, CancellingRestoresThePresetsAsLastStored) {
    // A preset just added goes again.
    pane.moviePresetsTableView()->clearSelection();
    pane.addMoviePreset();
    ASSERT_EQ(store->countOfMoviePresets(), factoryCount + 1);
    // Cancelling a preset just added removes it, bringing the count back to the factory baseline.
    pane.cancelEditSheet();
    EXPECT_FALSE(pane.editSheet()->isVisible());
    EXPECT_EQ(store->countOfMoviePresets(), factoryCount);

    // An edit of a stored preset is dropped.
    pane.addMoviePreset();
    fillValidPreset(*pane.selectedPreset());
    pane.closeEditSheet();
    ASSERT_EQ(storedUserPresets().size(), 1);
    // The one stored user preset sits right after the factory presets.
    pane.selectPresetAtRow(int(factoryCount));
    pane.editPreset();
    auto* name = pane.editSheet()->findChild<QLineEdit*>(QStringLiteral("presetName"));
    name->setText(QStringLiteral("Renamed"));
    emit name->editingFinished();
    EXPECT_EQ(pane.selectedPreset()->objectForKey(FWTDocumentSettingName).toString(), QStringLiteral("Renamed"));
    // Cancel restores the stored name "New Preset", although the rename had already reached the
    // preset.
    pane.cancelEditSheet();
    EXPECT_EQ(store->objectInMoviePresetsAtIndex(factoryCount)->objectForKey(FWTDocumentSettingName).toString(),
              QStringLiteral("New Preset"));
}

TEST_F(FWTPresetsPrefsTest, AFactoryPresetOpensTheInformationSheet) {
    // Factory presets are not editable, so editing opens the information sheet instead, while
    // still setting edit mode.
    pane.selectPresetAtRow(0);
    pane.editPreset();
    EXPECT_TRUE(pane.infoSheet()->isVisible());
    EXPECT_FALSE(pane.editSheet()->isVisible());
    EXPECT_TRUE(pane.selectedPreset()->isInEditMode());
    EXPECT_FALSE(pane.infoSheet()->findChild<QLabel*>(QStringLiteral("presetInfo"))->text().isEmpty());
    pane.closeInfoSheet();
    EXPECT_FALSE(pane.infoSheet()->isVisible());
}

TEST_F(FWTPresetsPrefsTest, ACheckBoxClickStoresTheFactoryFlagAtOnce) {
    const QModelIndex enabled = pane.moviePresetsTableView()->model()->index(0, 0);
    const QString name = store->objectInMoviePresetsAtIndex(0)->objectForKey(FWTDocumentSettingName).toString();
    // setData on the first cell stands for a click; the flag is stored at once in the factory flag
    // dictionary, keyed by the preset's name.
    ASSERT_TRUE(pane.moviePresetsTableView()->model()->setData(enabled, Qt::Unchecked, Qt::CheckStateRole));
    const QVariantMap flags =
        platform::UserDefaults::standardUserDefaults().dictionaryForKey(FWTMovieFactoryPresetsEnabledKey);
    ASSERT_TRUE(flags.contains(name));
    EXPECT_FALSE(flags.value(name).toBool());
}

TEST_F(FWTPresetsPrefsTest, TheFolderPanelStartsInTheExpandedFolderAndACancelChangesNothing) {
    pane.moviePresetsTableView()->clearSelection();
    pane.addMoviePreset();
    const auto preset = pane.selectedPreset();
    preset->setObject(QStringLiteral("~/Movies"), FWTDocumentSettingPath);
    QString start;
    // The hook receives the start folder: "~/Movies" arrives expanded to the home path plus
    // "/Movies", while the stored path keeps the tilde.
    FWTPresetsPrefs::setFolderChooserForTesting([&](QWidget*, const QString&, const QString& folder) {
        start = folder;
        // An empty result stands for a cancel and leaves the path unchanged.
        return QString();
    });
    pane.editPresetPath();
    EXPECT_EQ(start, QDir::homePath() + QStringLiteral("/Movies"));
    EXPECT_EQ(preset->objectForKey(FWTDocumentSettingPath).toString(), QStringLiteral("~/Movies"));

    FWTPresetsPrefs::setFolderChooserForTesting(
        [](QWidget*, const QString&, const QString&) { return QStringLiteral("/srv/films"); });
    pane.editPresetPath();
    EXPECT_EQ(preset->objectForKey(FWTDocumentSettingPath).toString(), QStringLiteral("/srv/films"));
    // A chosen folder becomes the first item of the path popup and the current one.
    EXPECT_EQ(pane.pathPopup()->currentIndex(), 0);
    EXPECT_EQ(pane.pathPopup()->itemText(0), QStringLiteral("/srv/films"));
}

} // namespace
