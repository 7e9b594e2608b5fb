/*
 * Drives the stop-motion movie document through the shared document controller. It creates a
 * project at a path, then saves, does Save As, Save To and Revert, closes and reopens, and counts
 * the frames in the files written to disk. Tests on the DocumentTest fixture get a scratch folder,
 * helpers that add frames and run pending events, and a record of each alert's name, style and
 * text, with a preset answer. Plain tests call the document's static helpers for rename decisions,
 * property lists, GIF ranges and the Final Cut exchange folder. Many checks first call flush(), so
 * that undo groups close and closed documents leave the controller's list.
 */
#include "DocumentTestSupport.h"

#include "ActionChain.h"
#include "FWTFileMoveWatcher.h"
#include "OffscreenPlatform.h"

#include "DXUQuickTimeMovie.h"
#include "FWTMovieConstants.h"
#include "Movie.h"
#include "PropertyList.h"
#include "StandardPaths.h"

#include <QFile>
#include <QFileInfo>

using namespace fwdoc;

namespace {

// Adds nothing to DocumentTest; it only gives the movie tests their own fixture name.
class MovieDocument : public DocumentTest {};

// One project goes through the whole life cycle, and each step relies on the file and the edited
// state the step before it left.
TEST_F(MovieDocument, NewSaveSaveAsSaveToRevertCloseAndOpenATwentyFrameProject) {
    const QString path = folder + "/Clip.mov";
    // newProject makes the document with its file at the given path; nullptr means creation
    // failed, so every later step is skipped.
    FWTMovieDocument* document = newProject(path);
    ASSERT_NE(document, nullptr);
    FWTMovie* movie = document->theStopMotionMovie();
    ASSERT_TRUE(movie->hasMovieStorage());
    EXPECT_EQ(document->fileUrl(), QUrl::fromLocalFile(path));
    EXPECT_TRUE(document->isDocumentEdited()) << "a new project counts as unsaved";
    EXPECT_TRUE(document->hasFreeDiskSpaceTimer());
    // The title is the file's base name, then the zoom, then Qt's [*] placeholder, where the
    // window shows its modified mark.
    EXPECT_EQ(document->windowController()->window()->windowTitle(), QStringLiteral("Clip @ 100%[*]"));

    addFrames(movie, 20);
    ASSERT_EQ(movie->frameCount(), 20u);
    platform::Error error;
    ASSERT_TRUE(document->save(&error)) << error.localizedDescription().toStdString();
    EXPECT_FALSE(document->isDocumentEdited());
    // Counts the frames in the file on disk, so it checks what save wrote rather than the movie in
    // memory.
    EXPECT_EQ(ffprobeFrameCount(path), 20);

    // Save As: the document moves to the new file, which holds the frames.
    const QString other = folder + "/Other.mov";
    ASSERT_TRUE(document->saveAs(QUrl::fromLocalFile(other), &error)) << error.localizedDescription().toStdString();
    EXPECT_EQ(document->fileUrl(), QUrl::fromLocalFile(other));
    EXPECT_EQ(ffprobeFrameCount(other), 20);
    EXPECT_EQ(document->windowController()->window()->windowTitle(), QStringLiteral("Other @ 100%[*]"));

    // Save To: a complete copy; the document keeps its file and its unsaved changes.
    addFrames(movie, 1);
    flush(); // the edit's undo group closes with the event loop's turn
    ASSERT_TRUE(document->isDocumentEdited());
    const QString copy = folder + "/Copy.mov";
    ASSERT_TRUE(document->saveTo(QUrl::fromLocalFile(copy), FWTMovieDocument::DocumentType, &error))
        << error.localizedDescription().toStdString();
    // The 20 saved frames plus the 1 just added give 21.
    EXPECT_EQ(ffprobeFrameCount(copy), 21) << "the copy holds what the window shows";
    EXPECT_EQ(document->fileUrl(), QUrl::fromLocalFile(other));
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(ffprobeFrameCount(other), 20) << "the project's own file is untouched";

    // Revert: back to the 20 saved frames, the window connected to the new movie.
    ASSERT_TRUE(document->revertToSaved(&error)) << error.localizedDescription().toStdString();
    EXPECT_FALSE(document->isDocumentEdited());
    // Revert swaps in a new movie object, so the pointer fetched before it must be fetched again.
    movie = document->theStopMotionMovie();
    EXPECT_EQ(movie->frameCount(), 20u);
    // The status line reports the frames of the reloaded movie, which shows it was reconnected.
    EXPECT_EQ(document->windowController()->statusLineController()->frameCount(), 20);

    document->close();
    // Closing completes on a later turn of the event loop, so pending events run before the
    // controller's list is checked.
    flush();
    EXPECT_TRUE(platform::DocumentController::sharedDocumentController().documents().isEmpty());
    // A saved project keeps its file on close, unlike the unsaved new project in a later test.
    EXPECT_TRUE(QFileInfo::exists(other));

    // Open: one document with its window, its frames and its free-space check.
    platform::Document* opened = platform::DocumentController::sharedDocumentController().openDocumentWithContentsOfUrl(
        QUrl::fromLocalFile(other), true, &error);
    ASSERT_NE(opened, nullptr) << error.localizedDescription().toStdString();
    // qobject_cast yields nullptr for any other document type; the lines below assume a movie
    // document.
    auto* reopened = qobject_cast<FWTMovieDocument*>(opened);
    EXPECT_EQ(reopened->theStopMotionMovie()->frameCount(), 20u);
    EXPECT_EQ(reopened->windowControllers().size(), 1);
    EXPECT_TRUE(reopened->windowController()->window()->isVisible());
    EXPECT_TRUE(reopened->hasFreeDiskSpaceTimer());
    EXPECT_FALSE(reopened->windowController()->newDocumentPanelController()->isModalSessionRunning())
        << "an opened project shows no new-document sheet";
}

// File ▸ Save As… and File ▸ Revert to Saved sent along the window's chain reach the project:
// Save As writes the frames to the file the panel names, Revert (once confirmed) brings the
// window back to the saved frames.
TEST_F(MovieDocument, SaveAsAndRevertToSavedFromTheWindow) {
    FWTMovieDocument* document = newProject(folder + "/Commands.mov");
    ASSERT_NE(document, nullptr);
    FWTMovieDocumentWindowController* wc = document->windowController();
    addFrames(document->theStopMotionMovie(), 3);
    // The window controller leaves both commands to the document behind it.
    for (const char* action : {"saveDocumentAs:", "revertDocumentToSaved:"}) {
        // The window controller does not answer the action, so the chain hands it to its next
        // responder, the document, which does.
        EXPECT_FALSE(platform::ActionChain::respondsToAction(wc, QString::fromLatin1(action))) << action;
        EXPECT_EQ(platform::ActionChain::nextResponder(wc), document);
        EXPECT_TRUE(platform::ActionChain::respondsToAction(document, QString::fromLatin1(action))) << action;
    }
    const QString other = folder + "/Commands Copy.mov";
    // Replaces the save panel with a callback that names the target, so Save As runs without a
    // dialog.
    platform::DocumentController::sharedDocumentController().setSavePanel(
        [other](platform::Document*) { return QUrl::fromLocalFile(other); });
    // invoke reports whether some responder on the chain handled the action.
    ASSERT_TRUE(platform::ActionChain::invoke(document, QStringLiteral("saveDocumentAs:"), QVariant()));
    EXPECT_EQ(document->fileUrl(), QUrl::fromLocalFile(other));
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_EQ(ffprobeFrameCount(other), 3);

    addFrames(document->theStopMotionMovie(), 2);
    // Runs pending events so the undo group of the two new frames closes and the document counts
    // as edited.
    flush();
    ASSERT_TRUE(document->isDocumentEdited());
    // Clears earlier alerts so that only the revert confirmation is seen; the first button
    // confirms it.
    alerts.clear();
    alertAnswer = platform::Alert::FirstButtonReturn;
    ASSERT_TRUE(platform::ActionChain::invoke(document, QStringLiteral("revertDocumentToSaved:"), QVariant()));
    // The revert happens only after the alert is answered, so the test waits up to 5000 ms for the
    // edited flag to clear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !document->isDocumentEdited(); }, 5000));
    EXPECT_EQ(alerts, QStringList{QStringLiteral("DocumentRevertToSaved")});
    // Three saved frames remain; the two added after Save As are gone.
    EXPECT_EQ(document->theStopMotionMovie()->frameCount(), 3u);
    // The window controller now holds the same new movie as the document.
    EXPECT_EQ(wc->theStopMotionMovie(), document->theStopMotionMovie());
    EXPECT_EQ(wc->statusLineController()->frameCount(), 3);
}

// An untitled document opens with the new-document sheet, whose save panel chooses where the
// project file goes.
TEST_F(MovieDocument, CancellingTheNewDocumentSheetLeavesNoDocumentAndNoFile) {
    platform::Error error;
    auto* document = qobject_cast<FWTMovieDocument*>(
        platform::DocumentController::sharedDocumentController().openUntitledDocumentAndDisplay(true, &error));
    ASSERT_NE(document, nullptr);
    FWTNewDocumentPanelController* sheet = document->windowController()->newDocumentPanelController();
    ASSERT_NE(sheet->savePanel(), nullptr);
    sheet->savePanel()->selectFile(folder + "/Never.mov");
    // Rejecting the panel cancels, so the document removes itself and nothing is written at the
    // chosen path.
    sheet->savePanel()->reject();
    flush();
    EXPECT_TRUE(platform::DocumentController::sharedDocumentController().documents().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder + "/Never.mov"));
}

TEST_F(MovieDocument, AnUnsavedNewProjectIsRemovedWhenItCloses) {
    const QString path = folder + "/Scratch.mov";
    FWTMovieDocument* document = newProject(path);
    ASSERT_NE(document, nullptr);
    // A new project creates its file at once, before any save.
    EXPECT_TRUE(QFileInfo::exists(path));
    document->close();
    flush();
    // Closing it unsaved deletes that file.
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(MovieDocument, AFileTheMovieCannotOpenLeavesNoDocumentAndNoWindow) {
    const QString path = folder + "/Broken.mov";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Any bytes that do not form a movie are enough to make the open fail.
    file.write("not a movie at all");
    file.close();
    platform::Error error;
    EXPECT_EQ(platform::DocumentController::sharedDocumentController().openDocumentWithContentsOfUrl(
                  QUrl::fromLocalFile(path), true, &error),
              nullptr);
    // The failed open returns nullptr and also fills the error.
    EXPECT_FALSE(error.isNull());
    flush();
    EXPECT_TRUE(platform::DocumentController::sharedDocumentController().documents().isEmpty());
    // A visible top-level widget of the document window class would mean the failed open left its
    // window behind.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(widget->isVisible() && widget->inherits("FWTDocumentWindow")) << "a window was left behind";
    }
}

TEST_F(MovieDocument, AProjectOfANewerBuildOpensOnlyWhenTheUserSaysOpen) {
    const QString path = folder + "/Newer.mov";
    {
        FWTMovieDocument* document = newProject(path);
        ASSERT_NE(document, nullptr);
        addFrames(document->theStopMotionMovie(), 2);
        platform::Error error;
        ASSERT_TRUE(document->save(&error));
        document->close();
        flush();
    }
    {
        moviekit::ResultCode result = 0;
        // Opens the saved file directly with moviekit, outside any document, to change its stored
        // settings.
        auto movie = moviekit::Movie::openFile(path, moviekit::Movie::Permission::ReadWrite, &result);
        ASSERT_TRUE(movie);
        // Reads the settings dictionary the document stores in the movie's user data.
        auto settings = DXUQuickTimeMovie::getMovieUserDictionaryForKey(FWTUserDataType::Settings, movie.get());
        ASSERT_TRUE(settings);
        // Stores 2 to the 40th as the application version, a value the test relies on being higher
        // than the running build's.
        settings->insert(FWTSettingsApplicationVersionKey, qint64(1) << 40);
        DXUQuickTimeMovie::setMovieUserDictionary(*settings, FWTUserDataType::Settings, movie.get());
        ASSERT_EQ(movie->save(), 0);
    }
    auto& controller = platform::DocumentController::sharedDocumentController();
    platform::Error error;
    // The second button cancels, so the open returns nullptr after the DocumentTooNew alert.
    alertAnswer = platform::Alert::SecondButtonReturn; // Cancel
    EXPECT_EQ(controller.openDocumentWithContentsOfUrl(QUrl::fromLocalFile(path), true, &error), nullptr);
    EXPECT_EQ(alerts, QStringList{QStringLiteral("DocumentTooNew")});
    flush();
    // A cancelled open leaves no document registered.
    EXPECT_TRUE(controller.documents().isEmpty());

    // The first button opens the file anyway.
    alertAnswer = platform::Alert::FirstButtonReturn; // Open
    auto* opened = qobject_cast<FWTMovieDocument*>(
        controller.openDocumentWithContentsOfUrl(QUrl::fromLocalFile(path), true, &error));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->theStopMotionMovie()->frameCount(), 2u);
    // Alerts accumulate: one from the cancelled open and one from this open.
    EXPECT_EQ(alerts.size(), 2);
}

TEST_F(MovieDocument, AnOpenedProjectRenamedOutsideTakesItsNewName) {
    const QString path = folder + "/Renamed.mov";
    {
        FWTMovieDocument* document = newProject(path);
        ASSERT_NE(document, nullptr);
        platform::Error error;
        ASSERT_TRUE(document->save(&error));
        document->close();
        flush();
    }
    platform::Error error;
    auto* document = qobject_cast<FWTMovieDocument*>(
        platform::DocumentController::sharedDocumentController().openDocumentWithContentsOfUrl(
            QUrl::fromLocalFile(path), true, &error));
    ASSERT_NE(document, nullptr);
    const QString moved = folder + "/Moved Away.mov";
    ASSERT_TRUE(QFile::rename(path, moved));
    // Delivers the watcher's queued rename notice at once instead of waiting for the event loop.
    document->fileMoveWatcher()->processPendingEvents();
    EXPECT_EQ(document->fileUrl(), QUrl::fromLocalFile(moved));
    // An opened project takes the new name silently, with no alert.
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(document->windowController()->window()->windowTitle(), QStringLiteral("Moved Away @ 100%[*]"));
}

// The arguments are whether the project is new and whether it is reached through its hard link;
// only a new project reached by its name yields false, and that is the case that gets moved back.
TEST(MovieDocumentRename, OnlyANewProjectReachedByNameIsMovedBack) {
    EXPECT_TRUE(FWTMovieDocument::takesNewNameAfterMove(false, false)) << "opened";
    EXPECT_TRUE(FWTMovieDocument::takesNewNameAfterMove(true, true)) << "new, through its hard link";
    EXPECT_FALSE(FWTMovieDocument::takesNewNameAfterMove(true, false)) << "new, reached by its name";
}

TEST_F(MovieDocument, AProjectMovedOutsideIsMovedBackWithASheet) {
    const QString path = folder + "/Linkless.mov";
    FWTMovieDocument* document = newProject(path);
    ASSERT_NE(document, nullptr);
    const QString moved = folder + "/Elsewhere.mov";
    ASSERT_TRUE(QFile::rename(path, moved));
    // Called directly with the original and the moved path, standing in for the watcher on a
    // project that does not take the new name.
    document->moveFileBack(path, moved);
    EXPECT_TRUE(QFileInfo::exists(path)) << "moved back";
    EXPECT_FALSE(QFileInfo::exists(moved));
    EXPECT_EQ(document->fileUrl(), QUrl::fromLocalFile(path));
    // The sheet appears asynchronously, so the test waits up to 2000 ms for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.isEmpty(); }, 2000));
    EXPECT_EQ(alerts.first(), QStringLiteral("DocumentFileMoved"));
    EXPECT_EQ(alertStyles.first(), 0) << "a warning";
    EXPECT_TRUE(alertTexts.first().contains(QStringLiteral("sucessfully restored")));

    // Gone: nothing to move back; a critical sheet with the reason, the document keeps its name.
    ASSERT_TRUE(QFile::rename(path, moved));
    // With the moved file deleted, there is nothing left to move back.
    ASSERT_TRUE(QFile::remove(moved));
    document->moveFileBack(path, moved);
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.size() == 2; }, 2000));
    // Style 2 is the critical sheet named in the comment above.
    EXPECT_EQ(alertStyles.last(), 2);
    EXPECT_TRUE(alertTexts.last().contains(QStringLiteral("original location")));
    EXPECT_EQ(document->fileUrl(), QUrl::fromLocalFile(path));
}

TEST_F(MovieDocument, FreeDiskSpaceIsMeasuredInMiBAndUntitledDocumentsNeverRunShort) {
    // A document made on the stack has no file and so no volume to measure, which leaves the value
    // at UnknownFreeDiskSpace.
    FWTMovieDocument untitled;
    untitled.calculateFreeDiskSpace();
    EXPECT_EQ(untitled.freeDiskSpace(), FWTMovieDocument::UnknownFreeDiskSpace);

    const QString path = folder + "/Space.mov";
    FWTMovieDocument* document = newProject(path);
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(document->hasFreeDiskSpaceTimer());
    // The timer measures again every 1000 ms.
    EXPECT_EQ(document->freeDiskSpaceTimer()->interval(), 1000);
    document->calculateFreeDiskSpace();
    // Shifting right by 20 turns bytes into MiB: 5 GiB, which is 5368709120 bytes, gives 5120.
    const qint64 expected = *DXPathUtils::freeDiskSpaceInBytes(path) >> 20;
    // A tolerance of 64 MiB allows for the disk changing between the two readings.
    EXPECT_NEAR(double(document->freeDiskSpace()), double(expected), 64.0);
    // A measured value lies below the unknown marker, so an unknown value compares as never
    // running short.
    EXPECT_LT(document->freeDiskSpace(), FWTMovieDocument::UnknownFreeDiskSpace);
}

TEST(MovieDocumentPropertyList, DataBecomesAValueAndNothingBecomesNil) {
    const QByteArray xml =
        platform::PropertyList::toData(QVariantMap{{QStringLiteral("a"), 1}}, platform::PropertyList::Format::Xml);
    // Serialized XML property-list data reads back as the same map.
    EXPECT_EQ(FWTMovieDocument::collectionFromPropertyList(xml).toMap().value(QStringLiteral("a")).toInt(), 1);
    // Empty data and data that is not a property list both give an invalid QVariant.
    EXPECT_FALSE(FWTMovieDocument::collectionFromPropertyList({}).isValid());
    EXPECT_FALSE(FWTMovieDocument::collectionFromPropertyList("not a property list").isValid());
}

TEST(MovieDocumentGif, RangesFollowTheMovieAndTheSelectionAndStopAt200Frames) {
    // The whole movie is capped at 200 frames: 250 gives (0, 200) and 30 gives (0, 30).
    EXPECT_EQ(FWTMovieDocument::gifRangeForMovie(250), std::make_pair(0, 200));
    EXPECT_EQ(FWTMovieDocument::gifRangeForMovie(30), std::make_pair(0, 30));
    // Selection bounds go in 1-based and inclusive and come out as a 0-based start and an end past
    // the last frame: 3..5 gives (2, 5), and 10..400 gives start 9 with the end capped at 9 + 200
    // = 209.
    EXPECT_EQ(FWTMovieDocument::gifRangeForSelection(3, 5, 7), std::make_pair(2, 5));
    EXPECT_EQ(FWTMovieDocument::gifRangeForSelection(10, 400, 7), std::make_pair(9, 209));
    // A one-frame selection or no selection gives an empty range placed at the third argument,
    // here 7.
    EXPECT_EQ(FWTMovieDocument::gifRangeForSelection(4, 4, 7), std::make_pair(7, 7)) << "one frame: nothing";
    EXPECT_EQ(FWTMovieDocument::gifRangeForSelection(0, 0, 7), std::make_pair(7, 7));
    // The movie's extension is replaced with .fcpxml inside the given folder.
    EXPECT_EQ(FWTMovieDocument::fcpFileNameForMovieFile(QStringLiteral("My Clip.mov"), QStringLiteral("/tmp/x")),
              QStringLiteral("/tmp/x/My Clip.fcpxml"));
}

TEST(MovieDocumentFinalCut, TheXmlGoesIntoAFolderOnlyTheUserCanEnter) {
    const QString folder = FWTMovieDocument::fcpInterchangeFolder();
    ASSERT_FALSE(folder.isEmpty());
    // In the user's cache (the tests point it at a private folder), never the shared temporary one.
    EXPECT_TRUE(folder.startsWith(platform::StandardPaths::cachesDirectory() + QLatin1Char('/')));
    EXPECT_NE(QFileInfo(folder).absolutePath(), QDir::tempPath());
    // No group or other bits are set, so only the owner can read, write or enter the folder.
    EXPECT_EQ(QFileInfo(folder).permissions()
                  & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeGroup | QFileDevice::ExeOther
                     | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    // A folder left open by someone is closed again.
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
    // Asking again returns the same path and removes the access granted to others.
    EXPECT_EQ(FWTMovieDocument::fcpInterchangeFolder(), folder);
    EXPECT_FALSE(QFileInfo(folder).permissions() & QFileDevice::ReadOther);
}

} // namespace

namespace {

TEST_F(MovieDocument, AFailedSaveToLeavesTheTargetAsItWas) {
    FWTMovieDocument* document = newProject(folder + "/Source.mov");
    ASSERT_NE(document, nullptr);
    addFrames(document->theStopMotionMovie(), 3);
    platform::Error error;
    // The parent folder does not exist, so the write must fail.
    EXPECT_FALSE(document->saveTo(QUrl::fromLocalFile(folder + "/no such folder/Copy.mov"),
                                  FWTMovieDocument::DocumentType, &error));
    EXPECT_FALSE(error.isNull()) << "a failure is reported, not passed off as success";
    // The failure leaves no partial file at the target.
    EXPECT_FALSE(QFileInfo::exists(folder + "/no such folder/Copy.mov"));

    // An existing file is replaced whole, never left half written.
    const QString existing = folder + "/Existing.mov";
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("the old contents");
    file.close();
    ASSERT_TRUE(document->saveTo(QUrl::fromLocalFile(existing), FWTMovieDocument::DocumentType, &error));
    EXPECT_EQ(ffprobeFrameCount(existing), 3);
    // Hidden entries are included because the leftover names begin with a dot.
    EXPECT_TRUE(
        QDir(folder).entryList(QStringList{QStringLiteral(".fwtSaveTo*")}, QDir::AllEntries | QDir::Hidden).isEmpty())
        << "no leftovers beside the copy";
}

} // namespace
