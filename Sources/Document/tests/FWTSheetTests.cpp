// The new-document sheet (names, folder, validation, what Create remembers) and the
// document-settings sheet (Save, Cancel, Revert and their announcements).
#include "DocumentTestSupport.h"

#include "FWTDocSettingsController.h"
#include "FWTPASPSetting.h"
#include "NotificationCenter.h"
#include "OffscreenPlatform.h"

#include <QFile>
#include <QTimer>

using namespace fwdoc;

namespace {

class Sheets : public DocumentTest {
protected:
    // Opens an untitled document through the shared document controller and displays it. The error
    // it fills is not checked, so a failed open shows up only as the nullptr that the callers
    // assert against. qobject_cast also gives nullptr when the opened document is not an
    // FWTMovieDocument.
    FWTMovieDocument* untitled() {
        platform::Error error;
        return qobject_cast<FWTMovieDocument*>(
            platform::DocumentController::sharedDocumentController().openUntitledDocumentAndDisplay(true, &error));
    }
};

// Creates an empty file, or truncates an existing one, because WriteOnly truncates. ASSERT_TRUE
// inside a void helper returns only from touch. The test is still marked failed, but the caller
// goes on to its next line.
void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// The steps build on each other, because every touched file stays in the folder. The expected
// results show how the name is chosen. An empty folder gives the bare base. After "Clip.mov" the
// answer is "Clip 2", and after "Clip 2.mov" it is "Clip 3". Adding "Clip 4.mov" still gives "Clip
// 3", so the lowest free number wins, not the highest plus one. "Clip 3.txt" does not block "Clip
// 3". Once "Clip 3.mov" exists, 3 and 4 are both taken, so the answer is "Clip 5".
TEST(NewDocumentSheetNames, TheFirstFreeNameIsProposed) {
    const QString folder = platform::testing::artifactsDir(QStringLiteral("Document")) + "/names";
    // The folder is cleared and recreated so that files left by an earlier run cannot shift the
    // proposed numbers.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString base = QStringLiteral("Framewright Clip");
    const struct {
        const char* existing;
        const char* expected;
    } steps[] = {
        {nullptr, "Framewright Clip"},
        {"Framewright Clip.mov", "Framewright Clip 2"},
        {"Framewright Clip 2.mov", "Framewright Clip 3"},
        {"Framewright Clip 4.mov", "Framewright Clip 3"},
        {"Framewright Clip 3.txt", "Framewright Clip 3"},
        {"Framewright Clip 3.mov", "Framewright Clip 5"},
    };
    for (const auto& step : steps) {
        if (step.existing) {
            touch(folder + "/" + step.existing);
        }
        // The streamed text names the file that was just added, so a failure points at the step
        // that broke.
        EXPECT_EQ(FWTNewDocumentPanelController::defaultFileName(folder, base), QString::fromLatin1(step.expected))
            << (step.existing ? step.existing : "empty folder");
    }
}

// "Clip" and "Clip 2" already exist in the remembered folder, so the sheet that opens with a new
// untitled document should propose "Clip 3" there. It should also carry the settings view's
// accessory and ignore repeated requests to open.
TEST_F(Sheets, TheSheetProposesTheNextNameInTheLastFolderAndOpensOnce) {
    touch(folder + "/Framewright Clip.mov");
    touch(folder + "/Framewright Clip 2.mov");
    // The folder is stored before the document opens, because the sheet reads the last root
    // directory when it is created.
    platform::UserDefaults::standardUserDefaults().setObject(folder,
                                                             FWTNewDocumentPanelController::LastRootDirectoryKey);
    FWTMovieDocument* document = untitled();
    ASSERT_NE(document, nullptr);
    FWTNewDocumentPanelController* sheet = document->windowController()->newDocumentPanelController();
    FWTNewDocumentSavePanel* panel = sheet->savePanel();
    ASSERT_NE(panel, nullptr);
    // Both sides go through absolutePath, so different spellings of the same directory still
    // compare equal.
    EXPECT_EQ(QDir(panel->directory()).absolutePath(), QDir(folder).absolutePath());
    ASSERT_FALSE(panel->selectedFiles().isEmpty());
    EXPECT_EQ(QFileInfo(panel->selectedFiles().first()).completeBaseName(), QStringLiteral("Framewright Clip 3"));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->accessoryView(), sheet->settingsViewController()->savePanelAccessoryView());

    // A second request goes first through the sheet controller and then through the window
    // controller's menu action. Both must leave the running panel object unchanged rather than
    // build a new one.
    sheet->openNewDocumentPanel();
    EXPECT_EQ(sheet->savePanel(), panel) << "a second request while the sheet runs does nothing";
    document->windowController()->openNewMovieSheet();
    EXPECT_EQ(sheet->savePanel(), panel);
}

// Each case reselects the good preset and then breaks one field of whatever
// selectedDocumentSetting returns. It then checks three things: the check fails, the matching
// error key gets a message, and accepting the panel neither closes it nor writes the file.
TEST_F(Sheets, CreateIsRefusedUntilEverySevenValidationsPass) {
    FWTMovieDocument* document = untitled();
    ASSERT_NE(document, nullptr);
    FWTNewDocumentPanelController* sheet = document->windowController()->newDocumentPanelController();
    ASSERT_NE(sheet->savePanel(), nullptr);
    FWTMoviePresetsViews* views = sheet->settingsViewController();
    const auto good = preset(320, 240, 12);
    // Export and preview setting IDs are added because two of the seven checks fail without them,
    // so the unspoilt preset must carry both.
    good->setObject(QStringLiteral("com.draxo.export.default"), FWTDocumentSettingExportSettingID);
    good->setObject(QStringLiteral("com.draxo.preview.default"), FWTDocumentSettingPreviewSettingID);

    const struct {
        const char* name;
        std::function<void(FWTMoviePreset&)> spoil;
        // errorKey is the key on the preset where the failed check leaves its message for the
        // field to show.
        QString errorKey;
    } cases[] = {
        {"width 0", [](FWTMoviePreset& p) { p.setObject(0, FWTDocumentSettingWidth); }, FWTDocumentSettingWidthError},
        {"height too large", [](FWTMoviePreset& p) { p.setObject(99999, FWTDocumentSettingHeight); },
         FWTDocumentSettingHeightError},
        {"custom pixel aspect ratio too large",
         [](FWTMoviePreset& p) {
             // The pixel aspect ratio is switched to the custom ID first, so the oversized 9.0
             // value is the one that gets validated.
             p.setObject(FWTPASPCustomID, FWTDocumentSettingPixelAspectRatioSettingID);
             p.setObject(9.0, FWTDocumentSettingPixelAspectRatio);
         },
         FWTDocumentSettingPixelAspectRatioError},
        {"frame rate 0", [](FWTMoviePreset& p) { p.setObject(0, FWTDocumentSettingFrameRate); },
         FWTDocumentSettingFrameRateError},
        {"start time code with a letter",
         [](FWTMoviePreset& p) { p.setObject(QStringLiteral("00:0a"), FWTDocumentSettingStartTimeCode); },
         FWTDocumentSettingStartOffsetError},
        {"no export setting", [](FWTMoviePreset& p) { p.removeObjectForKey(FWTDocumentSettingExportSettingID); },
         FWTDocumentSettingExportSettingIDError},
        {"no preview setting", [](FWTMoviePreset& p) { p.removeObjectForKey(FWTDocumentSettingPreviewSettingID); },
         FWTDocumentSettingPreviewSettingIDError},
    };
    views->setSelectedDocumentSetting(good.get());
    // The unspoilt preset is checked first, so that each later failure can be blamed on its own
    // spoil.
    ASSERT_TRUE(sheet->checkChosenMoviePreset()) << "the unspoilt preset passes";
    for (const auto& c : cases) {
        views->setSelectedDocumentSetting(good.get());
        FWTMoviePreset* chosen = views->selectedDocumentSetting();
        c.spoil(*chosen);
        EXPECT_FALSE(sheet->checkChosenMoviePreset()) << c.name;
        EXPECT_FALSE(chosen->objectForKey(c.errorKey).toString().isEmpty()) << c.name << ": the field shows why";
        // Selecting a file and accepting imitates a press of Create. flush lets the queued
        // handling run before the panel's state and the disk are inspected.
        sheet->savePanel()->selectFile(folder + "/Refused.mov");
        sheet->savePanel()->accept();
        flush();
        EXPECT_TRUE(sheet->isModalSessionRunning()) << c.name << ": the panel stays open";
        EXPECT_FALSE(QFileInfo::exists(folder + "/Refused.mov")) << c.name;
    }
}

// Creating a 400 x 300 project should store width and height in the user defaults for the next
// sheet. It should also store the file's directory, as an absolute path, under the last root
// directory key.
TEST_F(Sheets, CreateRemembersThePresetForTheNextNewDocument) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    FWTMovieDocument* document = newProject(folder + "/Remembered.mov", 400, 300);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(defaults.integerForKey(FWTDocumentSettingWidth), 400);
    EXPECT_EQ(defaults.integerForKey(FWTDocumentSettingHeight), 300);
    EXPECT_EQ(defaults.objectForKey(FWTNewDocumentPanelController::LastRootDirectoryKey).toString(),
              QFileInfo(folder + "/Remembered.mov").absolutePath());
    EXPECT_EQ(document->theStopMotionMovie()->movieWidth(), 400u);
}

// Each timer is scheduled before showDocumentSettings, and the checks come after it. So the
// timer's lambda runs while the sheet is showing, and show returns only once Save or Cancel has
// closed it.
TEST_F(Sheets, SettingsSaveAnnouncesAndAPreviewChangeMarksTheDocument) {
    FWTMovieDocument* document = newProject(folder + "/Settings.mov");
    ASSERT_NE(document, nullptr);
    platform::Error error;
    // The document is saved first, so its edited state starts clear and the final isDocumentEdited
    // check means something.
    ASSERT_TRUE(document->save(&error));
    FWTDocSettingsController* settings = document->windowController()->documentSettingsController();
    QStringList posted;
    auto& center = platform::NotificationCenter::defaultCenter();
    // Both observers listen only to this document as sender and append to the same list, so the
    // list also records the order of the announcements.
    platform::Observation a = center.addObserverForName(FWTMovieSettingDidChangeNotification, document,
                                                        [&](const platform::Notification& n) { posted << n.name; });
    platform::Observation b = center.addObserverForName(FWTMoviePreviewSettingDidChangeNotification, document,
                                                        [&](const platform::Notification& n) { posted << n.name; });

    // Save with the preview setting as it was: the settings change only.
    QTimer::singleShot(0, settings, [settings] { settings->saveDocumentSettings(); });
    settings->showDocumentSettings();
    // The preview setting was saved unchanged, so only the general settings announcement is
    // expected.
    EXPECT_EQ(posted, QStringList{FWTMovieSettingDidChangeNotification});
    EXPECT_FALSE(settings->documentSettingsWindow()->isVisible());
    flush();

    // Revert keeps the sheet open and shows the document's settings again; Cancel changes nothing.
    const QVariant width = document->documentSettings()->objectForKey(FWTDocumentSettingWidth);
    // The window is only visible inside the lambda; by the time showDocumentSettings returns it
    // has closed. So the lambda records visibility into stillOpen for checking afterwards.
    bool stillOpen = false;
    QTimer::singleShot(0, settings, [&] {
        // Width 999 is written into the sheet's copy, and Revert should bring back the document's
        // value that was read just before.
        settings->documentSettingsViewController()->selectedDocumentSetting()->setObject(999, FWTDocumentSettingWidth);
        settings->revertDocumentSettings();
        stillOpen = settings->documentSettingsWindow()->isVisible();
        EXPECT_EQ(settings->documentSettingsViewController()->selectedDocumentSetting()->objectForKey(
                      FWTDocumentSettingWidth),
                  width);
        settings->cancelDocumentSettings();
    });
    settings->showDocumentSettings();
    EXPECT_TRUE(stillOpen);
    // After Cancel the document keeps its original width, so neither the 999 nor the Revert
    // reached it.
    EXPECT_EQ(document->documentSettings()->objectForKey(FWTDocumentSettingWidth), width);

    // A new preview setting: both announcements, and the document counts as changed.
    posted.clear();
    // Saving again clears the edited state, so the later isDocumentEdited result comes from this
    // Save alone.
    ASSERT_TRUE(document->save(&error));
    QTimer::singleShot(0, settings, [settings] {
        settings->documentSettingsViewController()->selectedDocumentSetting()->setObject(
            QStringLiteral("another.preview"), FWTDocumentSettingPreviewSettingID);
        settings->saveDocumentSettings();
    });
    settings->showDocumentSettings();
    // A changed preview setting posts both announcements, the general settings one first.
    EXPECT_EQ(posted, (QStringList{FWTMovieSettingDidChangeNotification, FWTMoviePreviewSettingDidChangeNotification}));
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(document->documentSettings()->objectForKey(FWTDocumentSettingPreviewSettingID).toString(),
              QStringLiteral("another.preview"));
}

} // namespace
