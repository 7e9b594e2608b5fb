/*
 * Tests Document and DocumentController through TextDocument, which keeps one string and reads and
 * writes it as UTF-8 to a local file. It counts its reads and writes and can be told to fail
 * writes. The fixture resets the shared controller and user defaults and registers the text type
 * for "txt". It also swaps the save panel and alerts for hooks that count runs, record alert
 * message texts and return chosen answers. Save, undo, revert, close and quit-review flows
 * therefore run without a user, and each test checks files, change state and recent documents
 * afterwards.
 */
#include "ActionChain.h"
#include "Alert.h"
#include "Document.h"
#include "DocumentController.h"
#include "MenuItem.h"
#include "OffscreenPlatform.h"
#include "TestEnvironment.h"
#include "UndoManager.h"
#include "UserDefaults.h"
#include "WindowController.h"

#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace platform;

namespace {

// The type name registered with the controller, and the value expected from fileType and passed to
// saveTo.
const QString TextType = QStringLiteral("Plain Text");

// A document holding one line of text in a .txt file. Its text is changed with undo.
class TextDocument : public Document {
public:
    // Public so that tests can set it directly, skipping undo, and then call updateChangeCount
    // themselves.
    QString text;
    int reads = 0;
    int writes = 0;
    bool failWrites = false;

    // The undo closure captures the old text and calls setText again, so undoing registers the
    // matching redo. old must be taken before the assignment.
    void setText(const QString& newText) {
        const QString old = text;
        undoManager()->registerUndo(this, [this, old] { setText(old); });
        text = newText;
    }

    // Fails with code 260 when the file can't be opened and 259 when its content starts with
    // "BAD". reads grows only on success, which lets the revert tests tell whether the file was
    // read again.
    bool readFromUrl(const QUrl& url, const QString&, Error* error) override {
        QFile file(url.toLocalFile());
        if (!file.open(QIODevice::ReadOnly)) {
            return setError(error, Error::withDescription(QStringLiteral("test"), 260, QStringLiteral("cannot read")));
        }
        const QByteArray bytes = file.readAll();
        if (bytes.startsWith("BAD")) {
            return setError(error, Error::withDescription(QStringLiteral("test"), 259, QStringLiteral("corrupt")));
        }
        text = QString::fromUtf8(bytes);
        ++reads;
        return true;
    }
    // failWrites is checked before open. Because of short-circuiting, a failing write never opens
    // the target, so an existing file keeps its content. Failures carry code 640.
    bool writeToUrl(const QUrl& url, const QString&, SaveOperation, const QUrl&, Error* error) override {
        QFile file(url.toLocalFile());
        if (failWrites || !file.open(QIODevice::WriteOnly)) {
            return setError(error, Error::withDescription(QStringLiteral("test"), 640, QStringLiteral("cannot write")));
        }
        file.write(text.toUtf8());
        ++writes;
        return true;
    }
    // Each document gets exactly one window controller, which tests reach through
    // windowControllers().constFirst().
    void makeWindowControllers() override { addWindowController(new WindowController); }
};

class DocumentTest : public ::testing::Test {
protected:
    // The controller is a shared singleton and recent documents live in the user defaults, so both
    // are reset for every test. The save panel hook returns savePanelAnswer; the tests show that
    // its empty default acts as a cancel. The alert hook records each message text and returns
    // alertAnswer.
    void SetUp() override {
        UserDefaults::resetStandardUserDefaultsForTesting();
        controller().resetForTesting();
        controller().registerDocumentType(TextType, {QStringLiteral("txt")},
                                          [] { return std::make_unique<TextDocument>(); });
        controller().setSavePanel([this](Document*) {
            ++savePanelRuns;
            return savePanelAnswer;
        });
        Alert::setResponder([this](Alert& alert) {
            alerts << alert.messageText();
            return alertAnswer;
        });
        ASSERT_TRUE(dir.isValid());
    }
    // The responder is cleared first so nothing after the test answers alerts. Sending the
    // DeferredDelete events runs pending deleteLater deletions of documents and windows before the
    // next test starts.
    void TearDown() override {
        Alert::setResponder({});
        controller().resetForTesting();
        UserDefaults::resetStandardUserDefaultsForTesting();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static DocumentController& controller() { return DocumentController::sharedDocumentController(); }
    // Writes the given bytes to a file in the temporary directory and returns its local URL.
    QUrl fileWith(const QString& name, const QByteArray& contents) {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(contents);
        return QUrl::fromLocalFile(path);
    }
    // The document is opened without showing its windows. The static_cast holds because TextType
    // is the only registered type.
    TextDocument* untitled() {
        Error error;
        auto* document = static_cast<TextDocument*>(controller().openUntitledDocumentAndDisplay(false, &error));
        EXPECT_TRUE(document) << error.localizedDescription().toStdString();
        return document;
    }
    // Runs the event loop until the document's review has answered.
    static bool waitFor(const std::optional<bool>& answer) {
        // Waits for up to 2000 ms while the event loop delivers the review's answer.
        return QTest::qWaitFor([&] { return answer.has_value(); }, 2000);
    }

    QTemporaryDir dir;
    QStringList alerts;
    // The default answer is the third button, 1002, which the quit review treats as Cancel.
    int alertAnswer = Alert::ThirdButtonReturn; // Cancel
    QUrl savePanelAnswer;
    int savePanelRuns = 0;
};

TEST_F(DocumentTest, UntitledDocumentsAreNumbered) {
    TextDocument* first = untitled();
    TextDocument* second = untitled();
    EXPECT_EQ(first->displayName(), QStringLiteral("Untitled"));
    EXPECT_EQ(second->displayName(), QStringLiteral("Untitled 2"));
    EXPECT_EQ(first->fileType(), TextType);
    EXPECT_FALSE(first->isDocumentEdited());
    EXPECT_EQ(controller().documents().size(), 2);
    ASSERT_EQ(first->windowControllers().size(), 1);
    EXPECT_EQ(first->windowControllers().constFirst()->document(), first);
}

// Event grouping is turned off so the test opens and closes the undo group itself; one closed
// group counts as one change. Undo brings the count back to clean and redo marks the document
// edited again.
TEST_F(DocumentTest, UndoableChangesCountAsEdits) {
    TextDocument* document = untitled();
    document->undoManager()->setGroupsByEvent(false);
    document->undoManager()->beginUndoGrouping();
    document->setText(QStringLiteral("one"));
    document->undoManager()->endUndoGrouping();
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(document->changeCount(), 1);

    document->undoManager()->undo();
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_EQ(document->text, QString());
    document->undoManager()->redo();
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(document->text, QStringLiteral("one"));

    // An empty group is no change.
    document->updateChangeCount(Document::ChangeType::Cleared);
    // After Cleared, a group that registers nothing leaves the document clean.
    document->undoManager()->beginUndoGrouping();
    document->undoManager()->endUndoGrouping();
    EXPECT_FALSE(document->isDocumentEdited());
}

// save fails with no file and writes nothing. saveAs adopts the file, cleans the document and puts
// the file first in recents. saveTo writes a copy and leaves the file, the edited state and
// recents as they were.
TEST_F(DocumentTest, SaveOperationsRouteToTheRightFile) {
    TextDocument* document = untitled();
    document->text = QStringLiteral("hello");
    document->updateChangeCount(Document::ChangeType::Done);

    Error error;
    EXPECT_FALSE(document->save(&error)); // no file yet: the caller must ask for one
    EXPECT_FALSE(error.isNull());
    EXPECT_EQ(document->writes, 0);

    const QUrl first = QUrl::fromLocalFile(dir.filePath(QStringLiteral("first.txt")));
    ASSERT_TRUE(document->saveAs(first, &error));
    EXPECT_EQ(document->fileUrl(), first);
    EXPECT_EQ(document->displayName(), QStringLiteral("first"));
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_EQ(controller().recentDocumentUrls().value(0), first);

    // Save To writes a copy and changes nothing else.
    document->text = QStringLiteral("changed");
    document->updateChangeCount(Document::ChangeType::Done);
    const QUrl copy = QUrl::fromLocalFile(dir.filePath(QStringLiteral("copy.txt")));
    ASSERT_TRUE(document->saveTo(copy, TextType, &error));
    EXPECT_EQ(document->fileUrl(), first);
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(controller().recentDocumentUrls().value(0), first);

    // A failed write keeps the changes and the file.
    document->failWrites = true;
    EXPECT_FALSE(document->save(&error));
    // The reader's code 640 comes through save unchanged.
    EXPECT_EQ(error.code(), 640);
    EXPECT_TRUE(document->isDocumentEdited());
    document->failWrites = false;
    ASSERT_TRUE(document->save(&error));
    EXPECT_FALSE(document->isDocumentEdited());

    QFile saved(first.toLocalFile());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("changed"));
}

// A save that comes before the end of the turn that made a change (its undo group still open:
// the key was handled while the change was under way) writes the change and leaves the
// document clean, also once the turn ends; the change stays one step to undo.
TEST_F(DocumentTest, ASaveBeforeTheEndOfAChangesTurnLeavesTheDocumentClean) {
    TextDocument* document = untitled();
    Error error;
    const QUrl first = QUrl::fromLocalFile(dir.filePath(QStringLiteral("first.txt")));
    const QUrl second = QUrl::fromLocalFile(dir.filePath(QStringLiteral("second.txt")));
    const std::pair<QString, std::function<bool()>> saves[] = {
        {QStringLiteral("Save As"), [&] { return document->saveAs(first, &error); }},
        {QStringLiteral("Save"), [&] { return document->save(&error); }},
        {QStringLiteral("Save As again"), [&] { return document->saveAs(second, &error); }},
    };
    QString before;
    for (const auto& [name, save] : saves) {
        SCOPED_TRACE(name.toStdString());
        // Grouping by event is on here, so the undo group stays open until the posted events are
        // sent.
        document->setText(name); // opens this turn's undo group
        ASSERT_TRUE(save()) << error.localizedDescription().toStdString();
        EXPECT_FALSE(document->isDocumentEdited());
        QCoreApplication::sendPostedEvents(); // the turn ends
        EXPECT_FALSE(document->isDocumentEdited());
        QFile saved(document->fileUrl().toLocalFile());
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(saved.readAll()), name);

        // Undo after a save moves away from the saved state, so the document is edited; redo
        // returns to it, so it is clean. before holds the previous text and starts empty.
        document->undoManager()->undo();
        EXPECT_EQ(document->text, before);
        EXPECT_TRUE(document->isDocumentEdited());
        document->undoManager()->redo();
        EXPECT_FALSE(document->isDocumentEdited());
        before = name;
    }
}

// File ▸ Save and Edit ▸ Undo / Redo reach the document along the action chain of its
// window: Undo and Redo are enabled only with something to undo or redo, and named after it;
// Save asks for a file when there is none, and shows a failed write.
TEST_F(DocumentTest, MenuCommandsSaveUndoAndRedo) {
    TextDocument* document = untitled();
    document->showWindows();
    QWidget* window = document->windowForSheet();
    ASSERT_TRUE(window);
    MenuItem undo(QStringLiteral("Undo"), QStringLiteral("undo:"));
    MenuItem redo(QStringLiteral("Redo"), QStringLiteral("redo:"));
    MenuItem save(QStringLiteral("Save"), QStringLiteral("saveDocument:"));
    // The window's chain leads to the document (window → window controller → document).
    EXPECT_EQ(ActionChain::nextResponder(ActionChain::nextResponder(window)), document);
    // The targets are set directly, so validation and invocation start at the document.
    for (MenuItem* item : {&undo, &redo, &save}) {
        item->setTarget(document);
    }
    // Nothing to undo or redo yet, so both items are disabled.
    EXPECT_FALSE(ActionChain::validateMenuItem(&undo));
    EXPECT_FALSE(ActionChain::validateMenuItem(&redo));

    document->undoManager()->setGroupsByEvent(false);
    document->undoManager()->beginUndoGrouping();
    document->setText(QStringLiteral("one"));
    // The action name set inside the group becomes part of the "Undo Typing" and "Redo Typing"
    // titles.
    document->undoManager()->setActionName(QStringLiteral("Typing"));
    document->undoManager()->endUndoGrouping();
    EXPECT_TRUE(ActionChain::validateMenuItem(&undo));
    EXPECT_EQ(undo.title(), QStringLiteral("Undo Typing"));
    ASSERT_TRUE(ActionChain::invoke(document, undo.actionName(), QVariant::fromValue<QObject*>(&undo)));
    EXPECT_EQ(document->text, QString());
    EXPECT_FALSE(ActionChain::validateMenuItem(&undo));
    EXPECT_TRUE(ActionChain::validateMenuItem(&redo));
    EXPECT_EQ(redo.title(), QStringLiteral("Redo Typing"));
    ASSERT_TRUE(ActionChain::invoke(document, redo.actionName(), QVariant::fromValue<QObject*>(&redo)));
    EXPECT_EQ(document->text, QStringLiteral("one"));
    EXPECT_TRUE(document->isDocumentEdited());

    // Untitled: the save panel asks; cancelled, nothing is written.
    EXPECT_TRUE(ActionChain::validateMenuItem(&save));
    // savePanelAnswer is still empty, so the panel runs once and nothing is written.
    ASSERT_TRUE(ActionChain::invoke(document, save.actionName(), QVariant()));
    EXPECT_EQ(savePanelRuns, 1);
    EXPECT_EQ(document->writes, 0);
    savePanelAnswer = QUrl::fromLocalFile(dir.filePath(QStringLiteral("saved.txt")));
    ASSERT_TRUE(ActionChain::invoke(document, save.actionName(), QVariant()));
    EXPECT_EQ(document->fileUrl(), savePanelAnswer);
    EXPECT_FALSE(document->isDocumentEdited());
    // With a file, Save writes it without asking; a failed write is shown, the changes kept.
    document->setText(QStringLiteral("two"));
    document->updateChangeCount(Document::ChangeType::Done);
    document->failWrites = true;
    ASSERT_TRUE(ActionChain::invoke(document, save.actionName(), QVariant()));
    // The count stays at 2 from the two untitled saves, which shows that a save with a file does
    // not ask.
    EXPECT_EQ(savePanelRuns, 2);
    EXPECT_TRUE(document->isDocumentEdited());
    // The failure alert is shown asynchronously, so the test waits until the responder has
    // recorded it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return alerts.size() == 1; }, 2000)) << "the failure is shown";
    document->failWrites = false;
    ASSERT_TRUE(ActionChain::invoke(document, save.actionName(), QVariant()));
    EXPECT_FALSE(document->isDocumentEdited());
    QFile saved(savePanelAnswer.toLocalFile());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("two"));
}

// File ▸ Save As… always asks for a file and moves the document to it; File ▸ Revert to Saved
// is enabled only for an edited document with a file, asks first, and reads the file again
// only when the user agreed.
TEST_F(DocumentTest, MenuCommandsSaveAsAndRevertToSaved) {
    TextDocument* document = untitled();
    document->showWindows();
    MenuItem saveAs(QStringLiteral("Save As…"), QStringLiteral("saveDocumentAs:"));
    MenuItem revert(QStringLiteral("Revert to Saved"), QStringLiteral("revertDocumentToSaved:"));
    for (MenuItem* item : {&saveAs, &revert}) {
        item->setTarget(document);
    }
    document->setText(QStringLiteral("first"));
    document->updateChangeCount(Document::ChangeType::Done);
    // Untitled: nothing to revert to.
    EXPECT_TRUE(ActionChain::validateMenuItem(&saveAs));
    EXPECT_FALSE(ActionChain::validateMenuItem(&revert));

    // Save As, cancelled: nothing written, the document stays untitled and edited.
    ASSERT_TRUE(ActionChain::invoke(document, saveAs.actionName(), QVariant::fromValue<QObject*>(&saveAs)));
    EXPECT_EQ(savePanelRuns, 1);
    EXPECT_EQ(document->writes, 0);
    EXPECT_TRUE(document->fileUrl().isEmpty());
    EXPECT_TRUE(document->isDocumentEdited());
    // Answered: written there and adopted.
    const QUrl first = QUrl::fromLocalFile(dir.filePath(QStringLiteral("first.txt")));
    savePanelAnswer = first;
    ASSERT_TRUE(ActionChain::invoke(document, saveAs.actionName(), QVariant()));
    EXPECT_EQ(document->fileUrl(), first);
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_FALSE(ActionChain::validateMenuItem(&revert)) << "saved: nothing to revert";

    // With a file, Save As still asks, and the document moves to the new file.
    document->setText(QStringLiteral("second"));
    document->updateChangeCount(Document::ChangeType::Done);
    const QUrl second = QUrl::fromLocalFile(dir.filePath(QStringLiteral("second.txt")));
    savePanelAnswer = second;
    ASSERT_TRUE(ActionChain::invoke(document, saveAs.actionName(), QVariant()));
    // Three panel runs: the cancelled one, first.txt and second.txt.
    EXPECT_EQ(savePanelRuns, 3);
    EXPECT_EQ(document->fileUrl(), second);
    QFile secondFile(second.toLocalFile());
    ASSERT_TRUE(secondFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(secondFile.readAll(), QByteArray("second"));
    // A failed write is shown and the document keeps its file and its changes.
    document->setText(QStringLiteral("third"));
    document->updateChangeCount(Document::ChangeType::Done);
    document->failWrites = true;
    savePanelAnswer = QUrl::fromLocalFile(dir.filePath(QStringLiteral("third.txt")));
    // The panel answers third.txt, but the write fails, so the document keeps second.txt.
    ASSERT_TRUE(ActionChain::invoke(document, saveAs.actionName(), QVariant()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return alerts.size() == 1; }, 2000)) << "the failure is shown";
    EXPECT_EQ(document->fileUrl(), second);
    EXPECT_TRUE(document->isDocumentEdited());
    document->failWrites = false;

    // Revert: enabled now; Cancel keeps the changes, Revert reads the file again.
    EXPECT_TRUE(ActionChain::validateMenuItem(&revert));
    alerts.clear();
    // The second button of the revert alert keeps the changes; the first one reverts.
    alertAnswer = Alert::SecondButtonReturn;
    const int readsBefore = document->reads;
    ASSERT_TRUE(ActionChain::invoke(document, revert.actionName(), QVariant::fromValue<QObject*>(&revert)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.size() == 1; }, 2000)) << "the revert asks first";
    EXPECT_TRUE(alerts[0].contains(QStringLiteral("revert")));
    // Lets any answer-driven work finish before checking that the text and the read count are
    // unchanged.
    QCoreApplication::processEvents();
    EXPECT_EQ(document->text, QStringLiteral("third"));
    EXPECT_EQ(document->reads, readsBefore);
    EXPECT_TRUE(document->isDocumentEdited());

    alertAnswer = Alert::FirstButtonReturn;
    ASSERT_TRUE(ActionChain::invoke(document, revert.actionName(), QVariant()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !document->isDocumentEdited(); }, 2000));
    // second.txt still holds "second" because the failing write to third.txt never touched it.
    EXPECT_EQ(document->text, QStringLiteral("second"));
    EXPECT_EQ(document->reads, readsBefore + 1);
    EXPECT_FALSE(ActionChain::validateMenuItem(&revert));

    // A file that can no longer be read: the failure is shown, the changes stay.
    document->setText(QStringLiteral("fourth"));
    document->updateChangeCount(Document::ChangeType::Done);
    // Removing the file makes the read fail with 260, so after the confirmation a second alert
    // shows the failure.
    ASSERT_TRUE(QFile::remove(second.toLocalFile()));
    alerts.clear();
    ASSERT_TRUE(ActionChain::invoke(document, revert.actionName(), QVariant()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.size() == 2; }, 2000)) << "asked, then the failure shown";
    EXPECT_EQ(document->text, QStringLiteral("fourth"));
    EXPECT_TRUE(document->isDocumentEdited());
}

// Reverting reads the file again, clears the edited state and empties the undo stack.
TEST_F(DocumentTest, RevertDropsChangesAndUndo) {
    const QUrl url = fileWith(QStringLiteral("revert.txt"), "stored");
    Error error;
    auto* document = static_cast<TextDocument*>(controller().openDocumentWithContentsOfUrl(url, false, &error));
    ASSERT_TRUE(document);
    document->undoManager()->setGroupsByEvent(false);
    document->undoManager()->beginUndoGrouping();
    document->setText(QStringLiteral("edited"));
    document->undoManager()->endUndoGrouping();
    ASSERT_TRUE(document->isDocumentEdited());

    ASSERT_TRUE(document->revertToSaved(&error));
    EXPECT_EQ(document->text, QStringLiteral("stored"));
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_FALSE(document->undoManager()->canUndo());
}

// Opening the same URL again returns the document that is already open.
TEST_F(DocumentTest, OpeningFindsOpenDocumentsAndRefusesBadFiles) {
    const QUrl url = fileWith(QStringLiteral("a.txt"), "alpha");
    Error error;
    Document* opened = controller().openDocumentWithContentsOfUrl(url, false, &error);
    ASSERT_TRUE(opened);
    EXPECT_EQ(controller().openDocumentWithContentsOfUrl(url, false, &error), opened);
    EXPECT_EQ(controller().documentForUrl(url), opened);

    const struct {
        QUrl url;
        qint64 code;
    } bad[] = {
        {fileWith(QStringLiteral("b.unknown"), "x"), 262},                       // type not known
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.txt"))), 260}, // cannot read
        {fileWith(QStringLiteral("corrupt.txt"), "BAD data"), 259},              // the reader refuses
    };
    for (const auto& row : bad) {
        Error refused;
        EXPECT_EQ(controller().openDocumentWithContentsOfUrl(row.url, false, &refused), nullptr)
            << row.url.toString().toStdString();
        EXPECT_EQ(refused.code(), row.code);
    }
    // Nothing was added or remembered for the refused files.
    EXPECT_EQ(controller().documents().size(), 1);
    EXPECT_EQ(controller().recentDocumentUrls(), QList<QUrl>{url});
}

TEST_F(DocumentTest, RecentDocumentsAreNewestFirstAndBounded) {
    // MaximumRecentDocumentCount + 3 URLs are noted, and the newest one is r12.txt, so the limit
    // is 10: r12 down to r3 are kept.
    for (int i = 0; i < DocumentController::MaximumRecentDocumentCount + 3; ++i) {
        controller().noteNewRecentDocumentUrl(QUrl::fromLocalFile(dir.filePath(QStringLiteral("r%1.txt").arg(i))));
    }
    const QList<QUrl> recent = controller().recentDocumentUrls();
    ASSERT_EQ(recent.size(), DocumentController::MaximumRecentDocumentCount);
    EXPECT_EQ(recent.constFirst().fileName(), QStringLiteral("r12.txt"));
    // Noting a URL that is already listed moves it to the front without growing the list.
    controller().noteNewRecentDocumentUrl(recent.constLast());
    EXPECT_EQ(controller().recentDocumentUrls().constFirst(), recent.constLast());
    EXPECT_EQ(controller().recentDocumentUrls().size(), DocumentController::MaximumRecentDocumentCount);

    // Kept across runs in the user defaults.
    const QList<QUrl> before = controller().recentDocumentUrls();
    // Resetting reloads the list from the user defaults, which store local file paths.
    controller().resetForTesting();
    EXPECT_EQ(controller().recentDocumentUrls(), before);
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringArrayForKey(DocumentController::RecentDocumentsKey).value(0),
              before.constFirst().toLocalFile());
    controller().clearRecentDocuments();
    EXPECT_TRUE(
        UserDefaults::standardUserDefaults().stringArrayForKey(DocumentController::RecentDocumentsKey).isEmpty());
}

// Only the edited document is asked about, and its display name appears in the message. Cancel
// answers false and leaves the document edited. Don't Save answers true without writing. Save asks
// for a file, and a cancelled panel cancels the quit; once a file is given, the document is
// written, adopts it and is clean.
TEST_F(DocumentTest, ReviewBeforeQuitAsksAboutEachEditedDocument) {
    TextDocument* clean = untitled();
    TextDocument* edited = untitled();
    edited->text = QStringLiteral("unsaved");
    edited->updateChangeCount(Document::ChangeType::Done);
    ASSERT_FALSE(clean->isDocumentEdited());

    // Cancel keeps the application running and the document as it was.
    alertAnswer = Alert::ThirdButtonReturn;
    std::optional<bool> answer;
    controller().reviewUnsavedDocuments([&](bool mayQuit) { answer = mayQuit; });
    ASSERT_TRUE(waitFor(answer));
    EXPECT_FALSE(*answer);
    EXPECT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.constFirst().contains(QStringLiteral("Untitled 2")));
    EXPECT_TRUE(edited->isDocumentEdited());

    // Don't Save lets it quit without writing.
    alertAnswer = Alert::SecondButtonReturn;
    answer.reset();
    controller().reviewUnsavedDocuments([&](bool mayQuit) { answer = mayQuit; });
    ASSERT_TRUE(waitFor(answer));
    EXPECT_TRUE(*answer);
    EXPECT_EQ(edited->writes, 0);

    // Save on an untitled document asks for a file; cancelling that cancels the quit.
    alertAnswer = Alert::FirstButtonReturn;
    answer.reset();
    controller().reviewUnsavedDocuments([&](bool mayQuit) { answer = mayQuit; });
    ASSERT_TRUE(waitFor(answer));
    EXPECT_FALSE(*answer);
    EXPECT_EQ(savePanelRuns, 1);

    savePanelAnswer = QUrl::fromLocalFile(dir.filePath(QStringLiteral("saved.txt")));
    answer.reset();
    controller().reviewUnsavedDocuments([&](bool mayQuit) { answer = mayQuit; });
    ASSERT_TRUE(waitFor(answer));
    EXPECT_TRUE(*answer);
    EXPECT_EQ(edited->writes, 1);
    EXPECT_EQ(edited->fileUrl(), savePanelAnswer);
    EXPECT_FALSE(edited->isDocumentEdited());
}

// The QPointer becomes null once the document is deleted, which shows the close went through.
TEST_F(DocumentTest, ClosingTheLastWindowOfAnEditedDocumentAsksFirst) {
    TextDocument* document = untitled();
    QPointer<Document> guard(document);
    WindowController* windowController = document->windowControllers().constFirst();
    QWidget* window = windowController->window();
    window->show();
    document->updateChangeCount(Document::ChangeType::Done);

    alertAnswer = Alert::ThirdButtonReturn; // Cancel
    window->close();
    // Gives the close-time review time to ask; Cancel leaves the window visible and the document
    // open.
    QTest::qWait(20);
    EXPECT_EQ(alerts.size(), 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(controller().documents().contains(document));

    // File ▸ Close reaches the window controller along the chain and closes the same way.
    alertAnswer = Alert::SecondButtonReturn; // Don't Save
    EXPECT_EQ(ActionChain::nextResponder(window), windowController);
    // Don't Save closes the window and the document, leaving the controller with no documents.
    ASSERT_TRUE(ActionChain::invoke(windowController, QStringLiteral("performClose:"), QVariant()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 2000));
    EXPECT_EQ(alerts.size(), 2);
    EXPECT_TRUE(controller().documents().isEmpty());
}

TEST_F(DocumentTest, WindowTitleFollowsTheDocument) {
    TextDocument* document = untitled();
    QWidget* window = document->windowControllers().constFirst()->window();
    // "[*]" is Qt's placeholder where the modified marker appears while the window is marked
    // modified.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Untitled[*]"));
    EXPECT_FALSE(window->isWindowModified());
    document->updateChangeCount(Document::ChangeType::Done);
    EXPECT_TRUE(window->isWindowModified());
    Error error;
    ASSERT_TRUE(document->saveAs(QUrl::fromLocalFile(dir.filePath(QStringLiteral("titled.txt"))), &error));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("titled[*]"));
    EXPECT_FALSE(window->isWindowModified());
}

} // namespace
