/*
 * Drives the preset views against a real preset store and checks what a user and a sheet would
 * see. It covers complete and customised presets, defaults taken from the user defaults, the
 * document-settings summary, delegate notifications and resizing, and the export and preview
 * pop-ups. It also covers the help button, the time-code field and who owns the views when a sheet
 * or window deletes them. Edits are simulated by setting editor values or emitting their signals
 * directly, then reading the private setting copy. Screenshots go to the test artifacts directory
 * so layouts can be compared by image size.
 */
#include "FWTMoviePresetsViews.h"

#include "FWTPASPSettingIDToNameTransformer.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Receives the URLs the views open, in place of the desktop's help browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Holds every URL handed to the slot, in order, so the test can compare the whole list once
    // the handler is removed.
    QList<QUrl> urls;
public slots:
    // Must stay a slot: QDesktopServices::setUrlHandler names it by string and invokes it through
    // the meta-object system.
    void open(const QUrl& url) { urls << url; }
};

// Records what the views tell their delegate; can take the resizing on itself.
class RecordingDelegate : public FWTMoviePresetsViewsDelegate {
public:
    // When true, moviePresetsViewShouldChangeFromSize resizes the container itself and answers
    // true, so the views must leave its size alone.
    bool resizesItself = false;
    QSize resizedTo{0, 0};
    QList<QSize> willChange;
    QList<std::pair<QSize, QSize>> shouldChange;
    int selectionChanges = 0;
    int sizeChanges = 0;

    void moviePresetsViewWillChangeSize(QWidget*, QSize size) override { willChange << size; }
    bool moviePresetsViewShouldChangeFromSize(QWidget* container, QSize oldSize, QSize newSize) override {
        shouldChange.append({oldSize, newSize});
        if (resizesItself) {
            // The extra 100 pixels make the delegate's size distinguishable from the one the views
            // would pick: a requested 400x300 becomes 400x400.
            resizedTo = newSize + QSize(0, 100);
            container->resize(resizedTo);
        }
        return resizesItself;
    }
    void moviePresetsViewSelectionDidChange(const platform::Notification&) override { ++selectionChanges; }
    void moviePresetsViewSizeDidChange(const platform::Notification&) override { ++sizeChanges; }
};

// Shows the view before grabbing so its layout is applied and the grab is not empty. The PNG is
// written under the "Presets" artifacts directory and its path returned, so a test can reload it
// and compare sizes.
QString saveShot(QWidget* view, const QString& name) {
    view->show();
    const QString path = platform::testing::artifactsDir("Presets") + "/" + name;
    const QImage image = view->grab().toImage();
    EXPECT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(path));
    return path;
}

} // namespace

TEST(FWTMoviePresetsViews, CompletePresetShowsItsSummaryAndCustomizedShowsEditors) {
    FWTMoviePresets model;
    FWTMoviePresetsViews views(&model);
    QWidget* accessory = views.savePanelAccessoryView();
    ASSERT_TRUE(accessory);

    // A complete factory preset: summary lines only, no editors.
    const auto hdv = model.moviePresetForID("com.draxo.framewright.preset.hdv.25");
    ASSERT_TRUE(hdv);
    views.setSelectedDocumentPreset(hdv);
    const QString summary = views.selectedDocumentSetting()->objectForKey("TempDescription").toString();
    EXPECT_TRUE(summary.contains("Resolution: 1440x1080")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("Pixel Aspect Ratio: HDV 1080 Anamorphic (4:3)")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("Frame Rate: 25")) << summary.toStdString();
    EXPECT_FALSE(views.presetResolutionView()->isVisibleTo(accessory));
    EXPECT_FALSE(views.presetErrorView()->isVisibleTo(accessory));
    EXPECT_EQ(hdv->objectForKey("TempDescription"), QVariant()); // the list entry is untouched
    // Kept to compare with the taller layout of the customised entry below.
    const int completeHeight = accessory->height();
    const QString first = saveShot(accessory, "preset-views-hdv.png");

    // The customised entry: editors with their defaults, the error and help views.
    const auto customized = views.moviePresetsModel()->activeMoviePresets();
    // The pop-up is found by its object name; the test takes its last entry to be the customised
    // one.
    QComboBox* popUp = accessory->findChild<QComboBox*>("MoviePresets");
    ASSERT_TRUE(popUp);
    popUp->setCurrentIndex(popUp->count() - 1);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the test
    // emits it to run the views' selection path.
    emit popUp->activated(popUp->count() - 1);
    FWTMoviePreset* setting = views.selectedDocumentSetting();
    ASSERT_TRUE(setting);
    EXPECT_EQ(setting->objectForKey("ID"), "com.draxo.framewright.preset.userdefined");
    EXPECT_EQ(setting->objectForKey("Width"), 320);
    EXPECT_EQ(setting->objectForKey("Height"), 280);
    EXPECT_EQ(setting->objectForKey("FrameRate"), 10);
    EXPECT_EQ(setting->objectForKey("StartTimeCode"), "00:00:00:00");
    EXPECT_TRUE(views.presetResolutionView()->isVisibleTo(accessory));
    EXPECT_TRUE(views.presetTimecodeView()->isVisibleTo(accessory));
    EXPECT_TRUE(views.presetErrorView()->isVisibleTo(accessory));
    EXPECT_GT(accessory->height(), completeHeight);
    EXPECT_EQ(views.presetResolutionView()->findChild<QSpinBox*>("Width")->value(), 320);

    // An edit goes into the private copy and is validated there.
    views.presetResolutionView()->findChild<QSpinBox*>("Width")->setValue(0);
    EXPECT_EQ(setting->objectForKey("Error"), "Width cannot be negative or zero.");
    EXPECT_EQ(views.presetErrorView()->findChild<QLabel*>("Error")->text(), "Width cannot be negative or zero.");
    const QString second = saveShot(accessory, "preset-views-customized.png");
    // Only the sizes are compared: the customised layout adds editors, so its grab differs in
    // height.
    EXPECT_NE(QImage(first).size(), QImage(second).size());
}

TEST(FWTMoviePresetsViews, DefaultsComeFromTheUserDefaultsFirst) {
    auto& d = platform::UserDefaults::standardUserDefaults();
    d.setObject(1280, "Width");
    d.setObject(24, "FrameRate");
    FWTMoviePresets model;
    FWTMoviePresetsViews views(&model);
    views.setSelectedDocumentPreset(model.activeMoviePresets().last());
    EXPECT_EQ(views.selectedDocumentSetting()->objectForKey("Width"), 1280);
    // No default was stored for Height, so it keeps the customised entry's own 280 while Width and
    // FrameRate take 1280 and 24.
    EXPECT_EQ(views.selectedDocumentSetting()->objectForKey("Height"), 280);
    EXPECT_EQ(views.selectedDocumentSetting()->objectForKey("FrameRate"), 24);
    // Removed so later tests in the same process start from the store's defaults again.
    d.removeObjectForKey("Width");
    d.removeObjectForKey("FrameRate");

    FWTMoviePreset suggested({{"SuggestedFrameRate", 15}});
    // The preset's SuggestedFrameRate of 15 wins over the given default of 10.
    views.checkDefaultValue(10, "FrameRate", &suggested);
    EXPECT_EQ(suggested.objectForKey("FrameRate"), 15);
}

TEST(FWTMoviePresetsViews, DocumentSettingsViewShowsTheSettingsOfTheDocument) {
    FWTMoviePresets model;
    FWTMoviePresetsViews views(&model);
    views.setSelectedDocumentSetting(model.moviePresetForID("com.draxo.framewright.preset.pal.4x3").get());
    // The summary view is handed to the caller, which deletes it here through the unique_ptr.
    std::unique_ptr<QWidget> view(views.documentSettingsView());
    EXPECT_TRUE(views.presetAspectRatioView()->isVisibleTo(view.get()));
    EXPECT_TRUE(views.presetTimecodeView()->isVisibleTo(view.get()));
    EXPECT_LT(view->height(), 600);
    saveShot(view.get(), "document-settings-pal.png");
    // cleanup runs while the summary still exists; deleting the view afterwards must not touch the
    // views object's state.
    views.cleanup();
    view.reset(); // the sheet closes first; the views outlive it safely
}

TEST(FWTMoviePresetsViews, DelegateHearsOfSizeAndSelectionUntilItIsCleared) {
    FWTMoviePresets model;
    FWTMoviePresetsViews views(&model);
    RecordingDelegate delegate;
    views.setDelegate(&delegate);
    QWidget* accessory = views.savePanelAccessoryView();
    ASSERT_TRUE(accessory);
    // Building the accessory alone sends one selection change and one size change, with one
    // will-change and one should-change call.
    EXPECT_EQ(delegate.selectionChanges, 1);
    EXPECT_EQ(delegate.sizeChanges, 1);
    ASSERT_EQ(delegate.willChange.size(), 1);
    ASSERT_EQ(delegate.shouldChange.size(), 1);
    // The old size passed to should-change is the size the container had when will-change was
    // sent.
    EXPECT_EQ(delegate.shouldChange[0].first, delegate.willChange[0]);
    // Without taking the resizing on itself, the delegate sees the views resize the accessory.
    EXPECT_EQ(accessory->size(), delegate.shouldChange[0].second);

    // A delegate that resizes the container itself has the last word on its size.
    delegate.resizesItself = true;
    views.setSelectedDocumentPreset(model.activeMoviePresets().last());
    EXPECT_EQ(delegate.selectionChanges, 2);
    EXPECT_EQ(delegate.sizeChanges, 2);
    EXPECT_EQ(accessory->size(), delegate.resizedTo);
    // Because the views resized the accessory the first time, the second old size equals the first
    // requested size.
    EXPECT_EQ(delegate.shouldChange[1].first, delegate.shouldChange[0].second);

    // Another views object's notifications do not reach this delegate.
    FWTMoviePresetsViews other(&model);
    other.savePanelAccessoryView();
    EXPECT_EQ(delegate.selectionChanges, 2);

    // Clearing the delegate ends both the notifications and the resize calls, so none of the
    // counters move afterwards.
    views.setDelegate(nullptr);
    views.setSelectedDocumentPreset(model.activeMoviePresets().first());
    EXPECT_EQ(delegate.selectionChanges, 2);
    EXPECT_EQ(delegate.sizeChanges, 2);
    EXPECT_EQ(delegate.willChange.size(), 2);
}

TEST(FWTMoviePresetsViews, ExportAndPreviewPopUpsOfferTheNamedSettings) {
    FWTMoviePresets model;
    ASSERT_TRUE(model.exportSettings());
    ASSERT_TRUE(model.previewSettings());
    FWTMoviePresetsViews views(&model);
    views.savePanelAccessoryView();
    views.setSelectedDocumentPreset(model.activeMoviePresets().last()); // "Customized"
    QComboBox* exportPopUp = views.presetExportSettingView()->findChild<QComboBox*>("ExportSettingID");
    QComboBox* previewPopUp = views.presetPreviewSettingView()->findChild<QComboBox*>("PreviewSettingID");
    ASSERT_TRUE(exportPopUp);
    ASSERT_TRUE(previewPopUp);
    EXPECT_TRUE(views.presetExportSettingView()->isVisibleTo(views.savePanelAccessoryView()));
    // Each pop-up lists one item per named setting in the store.
    EXPECT_EQ(std::size_t(exportPopUp->count()), model.exportSettings()->settings().size());
    EXPECT_EQ(std::size_t(previewPopUp->count()), model.previewSettings()->settings().size());
    EXPECT_EQ(exportPopUp->currentIndex(), -1); // nothing chosen yet
    // The ratio editor shows the default the customised entry was given.
    EXPECT_DOUBLE_EQ(views.presetAspectRatioView()->findChild<QDoubleSpinBox*>("PixelAspectRatio")->value(), 1.0);

    FWTMoviePreset* setting = views.selectedDocumentSetting();
    // An invalid QVariant stands for no choice, and validation writes the prompt into the
    // setting's Error key.
    QVariant missing;
    platform::Error error;
    setting->validateExportSettingID(&missing, &error);
    EXPECT_EQ(setting->objectForKey("Error").toString(), "Please select an export setting.");

    // Items carry the setting identifier as data and the setting's name as text.
    const int h264 = exportPopUp->findData("com.draxo.Framewright.Export.H264");
    ASSERT_GE(h264, 0);
    EXPECT_EQ(exportPopUp->itemText(h264), "H.264 movie");
    exportPopUp->setCurrentIndex(h264);
    EXPECT_EQ(setting->objectForKey("ExportSettingID"), "com.draxo.Framewright.Export.H264");
    // A valid choice removes both the per-field error and the general error.
    EXPECT_FALSE(setting->objectForKey("ExportSettingIDError").isValid());
    EXPECT_FALSE(setting->objectForKey("Error").isValid());
    previewPopUp->setCurrentIndex(previewPopUp->findData("com.draxo.Framewright.Preview.Default"));
    EXPECT_EQ(setting->objectForKey("PreviewSettingID"), "com.draxo.Framewright.Preview.Default");

    // The document's own identifier stays, also when no file names it.
    FWTMoviePreset document(
        {{"ExportSettingID", "org.example.gone"}, {"PreviewSettingID", "com.draxo.Framewright.Preview.Default"}});
    // A document whose export identifier matches no named setting; the pop-up must still show and
    // keep it.
    views.setSelectedDocumentSetting(&document);
    std::unique_ptr<QWidget> summary(views.documentSettingsView());
    EXPECT_EQ(exportPopUp->currentData(), "org.example.gone");
    // The preview pop-up shows the setting's name, not its identifier.
    EXPECT_EQ(previewPopUp->currentText(), "Preview");
    EXPECT_EQ(views.selectedDocumentSetting()->objectForKey("ExportSettingID"), "org.example.gone");
}

TEST(FWTMoviePresetsViews, HelpButtonOpensThePresetsPageOfTheHelpBook) {
    // Static, so the URL can be checked without a views object.
    EXPECT_EQ(FWTMoviePresetsViews::helpAnchorURL(), QUrl("help:framewright/set_presets"));
    UrlCatcher catcher;
    // Routes every "help:" URL opened through QDesktopServices to the catcher's open slot instead
    // of the desktop's browser.
    QDesktopServices::setUrlHandler("help", &catcher, "open");
    {
        FWTMoviePresets model;
        FWTMoviePresetsViews views(&model);
        views.savePanelAccessoryView();
        views.setSelectedDocumentPreset(model.activeMoviePresets().last());
        QPushButton* help = views.presetHelpView()->findChild<QPushButton*>("Help");
        ASSERT_TRUE(help);
        EXPECT_TRUE(views.presetHelpView()->isVisibleTo(views.savePanelAccessoryView()));
        help->click();
        EXPECT_FALSE(views.resolutionButtonEnabled());
    }
    QDesktopServices::unsetUrlHandler("help");
    // One click opens exactly one URL, the presets page of the default book.
    EXPECT_EQ(catcher.urls, QList<QUrl>{QUrl("help:framewright/set_presets")});
}

TEST(FWTMoviePresetsViews, TimeCodeFieldKeepsTheStartFrameInStep) {
    FWTMoviePresets model;
    FWTMoviePresetsViews views(&model);
    views.savePanelAccessoryView();
    views.setSelectedDocumentPreset(model.activeMoviePresets().last());
    FWTMoviePreset* setting = views.selectedDocumentSetting();
    // Frame rate 25 makes the offset of 00:00:02:05 equal to 2 × 25 + 5 = 55 frames.
    setting->setValue("FrameRate", 25);
    QLineEdit* field = views.presetTimecodeView()->findChild<QLineEdit*>("StartTimeCode");
    ASSERT_TRUE(field);
    field->setText("00:00:02:05");
    // setText does not emit textEdited, so the test emits it to reach the views' handler.
    emit field->textEdited(field->text());
    EXPECT_EQ(setting->objectForKey("StartTimeCode"), "00:00:02:05");
    EXPECT_EQ(setting->objectForKey("StartFrameOffset").toLongLong(), 55);
    // Three fields instead of four do not match HH:MM:SS:FF, so the setting gets the format error.
    emit field->textEdited("00:60:00");
    EXPECT_EQ(setting->objectForKey("Error"), "Not the right format HH:MM:SS:FF");
}

TEST(FWTMoviePresetsViews, ASheetMayDeleteItsViewsBeforeOrAfterTheViewsObject) {
    FWTMoviePresets model;
    auto views = std::make_unique<FWTMoviePresetsViews>(&model);
    views->setSelectedDocumentSetting(model.moviePresetForID("com.draxo.framewright.preset.pal.4x3").get());
    // The sheet deletes the summary view: the field views survive for the next sheet.
    std::unique_ptr<QWidget>(views->documentSettingsView()).reset();
    ASSERT_TRUE(views->presetAspectRatioView());
    ASSERT_TRUE(views->presetErrorView());
    std::unique_ptr<QWidget> again(views->documentSettingsView());
    EXPECT_TRUE(views->presetAspectRatioView()->isVisibleTo(again.get()));

    // A sheet's window that took the accessory owns it; the views object may go first.
    auto window = std::make_unique<QWidget>();
    QWidget* accessory = views->savePanelAccessoryView();
    // Reparenting hands ownership of the accessory to the window.
    accessory->setParent(window.get());
    // The views object goes first; the accessory must stay a live child of the window.
    views.reset();
    EXPECT_EQ(window->findChildren<QWidget*>().contains(accessory), true);
    // The summary and the window are deleted only after the views object, the reverse order of the
    // first case.
    again.reset();
    window.reset();
}

#include "FWTMoviePresetsViewsTests.moc"
