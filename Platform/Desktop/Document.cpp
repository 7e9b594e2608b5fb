/*
 * Runs a document's lifecycle. Undo manager signals drive m_changeCount through updateChangeCount,
 * which announces "documentEdited" only when the edited state flips. saveToUrl routes all three
 * save operations through the subclass's writeToUrl; except for SaveTo, it then adopts the file
 * and clears the count. The menu commands and canClose wrap these in DocumentController save
 * panels and Alert sheets on windowForSheet(). close shuts the window controllers before removing
 * the document and deleting it later.
 */
#include "Document.h"

#include "Alert.h"
#include "DesktopText.h"
#include "DocumentController.h"
#include "MenuItem.h"
#include "UndoManager.h"
#include "WindowController.h"

#include <QFileInfo>
#include <QWidget>

namespace platform {

namespace {

const QString DocumentErrorDomain = QStringLiteral("NSCocoaErrorDomain");
constexpr int FileNoSuchFileError = 4;

} // namespace

// The document owns its undo manager, which must exist before trackUndoManager connects to it.
Document::Document(QObject* parent) : Object(parent), m_undoManager(std::make_unique<UndoManager>()) {
    trackUndoManager();
}

Document::~Document() = default;

void Document::trackUndoManager() {
    UndoManager* undo = m_undoManager.get();
    // The undo count when the outermost group opened, to tell a group that recorded
    // something from an empty one.
    auto countAtOpen = std::make_shared<int>(0);
    // Only the outermost group records the count, so nested groups compare against the count from
    // before the whole group.
    connect(undo, &UndoManager::didOpenUndoGroup, this, [undo, countAtOpen] {
        if (undo->groupingLevel() == 1) {
            *countAtOpen = undo->undoCount();
        }
    });
    // Counts only when the outermost group closes outside undo and redo, which have their own
    // signals below. A full capped stack also counts, because a new action drops the oldest: with
    // a limit of 10, the count is 10 both before and after.
    connect(undo, &UndoManager::didCloseUndoGroup, this, [this, undo, countAtOpen] {
        if (undo->groupingLevel() != 0 || undo->isUndoing() || undo->isRedoing()) {
            return;
        }
        const bool recorded =
            undo->undoCount() > *countAtOpen
            || (undo->levelsOfUndo() > 0 && undo->undoCount() == undo->levelsOfUndo() && undo->canUndo());
        if (recorded) {
            updateChangeCount(ChangeType::Done);
        }
    });
    // Undo lowers the count and redo raises it, so undoing past the last save leaves the document
    // edited: saved at 0, one undo gives -1.
    connect(undo, &UndoManager::didUndo, this, [this] { updateChangeCount(ChangeType::Undone); });
    connect(undo, &UndoManager::didRedo, this, [this] { updateChangeCount(ChangeType::Done); });
}

void Document::setFileUrl(const QUrl& url) {
    if (m_fileUrl == url) {
        return;
    }
    // willChange and didChange bracket the assignment so observers of "fileURL" can see both the
    // old and the new value.
    willChange(QStringLiteral("fileURL"));
    m_fileUrl = url;
    didChange(QStringLiteral("fileURL"));
    emit fileUrlChanged();
}

// completeBaseName drops only the last suffix, so "a.b.txt" gives "a.b". Untitled number 0 or 1
// gives "Untitled", and 2 gives "Untitled 2".
QString Document::displayName() const {
    if (m_fileUrl.isValid() && !m_fileUrl.isEmpty()) {
        return QFileInfo(m_fileUrl.toLocalFile()).completeBaseName();
    }
    if (m_untitledNumber > 1) {
        return desktopText(QStringLiteral("Untitled %1")).arg(m_untitledNumber);
    }
    return desktopText(QStringLiteral("Untitled"));
}

// The edited state is captured first so the announcement fires only on a flip: going from 1 to 2
// emits only changeCountChanged.
void Document::updateChangeCount(ChangeType change) {
    const bool wasEdited = isDocumentEdited();
    switch (change) {
    case ChangeType::Done:
        ++m_changeCount;
        break;
    case ChangeType::Undone:
        --m_changeCount;
        break;
    case ChangeType::Cleared:
        m_changeCount = 0;
        break;
    }
    if (wasEdited != isDocumentEdited()) {
        announce(QStringLiteral("documentEdited"));
    }
    emit changeCountChanged();
}

bool Document::saveToUrl(const QUrl& url, const QString& type, SaveOperation operation, Error* error) {
    if (!url.isValid() || url.isEmpty()) {
        return setError(
            error, Error::withDescription(
                       DocumentErrorDomain, FileNoSuchFileError,
                       desktopText(QStringLiteral("The document \"%1\" has no file to save to.")).arg(displayName())));
    }
    // Changes made earlier in this turn are in what gets written, so their undo group is closed
    // and counted now. Left to the turn's queued end, it would count after the clearing below
    // and the saved document would look edited: input that arrives during a slow change (a save
    // key right after the first capture into a new project) is handled before that end.
    m_undoManager->closeEventGroup();
    // The writer receives the file the document had before this write, which is empty for an
    // untitled document.
    const QUrl original = m_fileUrl;
    if (!writeToUrl(url, type, operation, original, error)) {
        return false;
    }
    // A copy leaves the document's file, type and change count as they were.
    if (operation == SaveOperation::SaveTo) {
        return true;
    }
    // The modification date is read from the file just written, before the count is cleared and
    // the URL noted as recent.
    setFileType(type);
    setFileUrl(url);
    setFileModificationDate(QFileInfo(url.toLocalFile()).lastModified().toUTC());
    updateChangeCount(ChangeType::Cleared);
    DocumentController::sharedDocumentController().noteNewRecentDocumentUrl(url);
    return true;
}

bool Document::save(Error* error) { return saveToUrl(m_fileUrl, m_fileType, SaveOperation::Save, error); }

bool Document::saveAs(const QUrl& url, Error* error) {
    // The document's own type wins; an untyped document takes the type the controller derives from
    // the URL.
    const QString type =
        m_fileType.isEmpty() ? DocumentController::sharedDocumentController().typeForUrl(url) : m_fileType;
    return saveToUrl(url, type, SaveOperation::SaveAs, error);
}

bool Document::saveTo(const QUrl& url, const QString& type, Error* error) {
    return saveToUrl(url, type, SaveOperation::SaveTo, error);
}

bool Document::revertToSaved(Error* error) {
    if (m_fileUrl.isEmpty()) {
        return setError(
            error, Error::withDescription(
                       DocumentErrorDomain, FileNoSuchFileError,
                       desktopText(QStringLiteral("The document \"%1\" has no saved version.")).arg(displayName())));
    }
    // On a failed read, the undo history, date and change count stay untouched.
    if (!readFromUrl(m_fileUrl, m_fileType, error)) {
        return false;
    }
    m_undoManager->removeAllActions();
    setFileModificationDate(QFileInfo(m_fileUrl.toLocalFile()).lastModified().toUTC());
    updateChangeCount(ChangeType::Cleared);
    return true;
}

// Null and duplicate controllers are ignored, and an unparented controller becomes the document's
// child so it is destroyed with the document.
void Document::addWindowController(WindowController* controller) {
    if (!controller || windowControllers().contains(controller)) {
        return;
    }
    if (!controller->parent()) {
        controller->setParent(this);
    }
    m_windowControllers.append(controller);
    controller->setDocument(this);
}

// The back pointer is cleared only when the controller still points at this document.
void Document::removeWindowController(WindowController* controller) {
    m_windowControllers.removeAll(controller);
    if (controller && controller->document() == this) {
        controller->setDocument(nullptr);
    }
}

// Destroyed controllers show up as null QPointers and are filtered out here rather than removed
// from the list.
QList<WindowController*> Document::windowControllers() const {
    QList<WindowController*> result;
    for (const auto& controller : m_windowControllers) {
        if (controller) {
            result.append(controller);
        }
    }
    return result;
}

void Document::showWindows() {
    for (WindowController* controller : windowControllers()) {
        controller->showWindow();
    }
}

// Controllers whose window is not loaded are skipped.
QWidget* Document::windowForSheet() const {
    for (WindowController* controller : windowControllers()) {
        if (controller->isWindowLoaded()) {
            return controller->window();
        }
    }
    return nullptr;
}

void Document::presentError(const Error& error) { Alert::presentError(error, windowForSheet()); }

// An untitled document takes the Save As path; a cancelled panel shows no error.
void Document::saveDocument(const QVariant&) {
    Error error;
    bool saved = false;
    if (m_fileUrl.isEmpty()) {
        const QUrl url = DocumentController::sharedDocumentController().runSavePanel(this);
        if (url.isEmpty()) {
            return; // the user cancelled the save panel
        }
        saved = saveAs(url, &error);
    } else {
        saved = save(&error);
    }
    if (!saved) {
        presentError(error);
    }
}

void Document::saveDocumentAs(const QVariant&) {
    const QUrl url = DocumentController::sharedDocumentController().runSavePanel(this);
    if (url.isEmpty()) {
        return; // the user cancelled the save panel
    }
    Error error;
    if (!saveAs(url, &error)) {
        presentError(error);
    }
}

void Document::revertDocumentToSaved(const QVariant&) {
    if (!isDocumentEdited() || m_fileUrl.isEmpty()) {
        return; // nothing to go back to (the menu item is disabled then)
    }
    auto* alert = new Alert(this);
    alert->setIdentifier(QStringLiteral("DocumentRevertToSaved"));
    alert->setMessageText(
        desktopText(QStringLiteral("Do you want to revert to the most recently saved version of the document \"%1\"?"))
            .arg(displayName()));
    alert->setInformativeText(desktopText(QStringLiteral("Your current changes will be lost.")));
    alert->addButton(desktopText(QStringLiteral("Revert")));
    alert->addButton(desktopText(QStringLiteral("Cancel")));
    QPointer<Document> self(this);
    alert->beginSheetModalForWindow(windowForSheet(), [self, alert](int code) {
        alert->deleteLater();
        // The state is checked again because the document may have been saved, reverted or deleted
        // while the sheet was up. Only Revert (1000) goes on; Cancel (1001) is also the Escape
        // button.
        if (!self || code != Alert::FirstButtonReturn || !self->isDocumentEdited() || self->fileUrl().isEmpty()) {
            return;
        }
        Error error;
        if (!self->revertToSaved(&error)) {
            self->presentError(error);
        }
    });
}

void Document::undo(const QVariant&) {
    if (m_undoManager->canUndo()) {
        m_undoManager->undo();
    }
}

void Document::redo(const QVariant&) {
    if (m_undoManager->canRedo()) {
        m_undoManager->redo();
    }
}

// The undo and redo titles are refreshed on each validation; actions not listed here stay enabled.
bool Document::validateMenuItem(MenuItem* item) {
    const QString& action = item->actionName();
    if (action == QLatin1String("undo:") || action == QLatin1String("redo:")) {
        const bool undo = action == QLatin1String("undo:");
        item->setTitle(undo ? m_undoManager->undoMenuItemTitle() : m_undoManager->redoMenuItemTitle());
        return undo ? m_undoManager->canUndo() : m_undoManager->canRedo();
    }
    if (action == QLatin1String("revertDocumentToSaved:")) {
        return isDocumentEdited() && !m_fileUrl.isEmpty();
    }
    return true;
}

// Save answers 1000, Don't Save 1001 and Cancel 1002, which is also Escape. A box closed without a
// click answers the last code, so it acts as Cancel.
void Document::canClose(std::function<void(bool)> done) {
    if (!isDocumentEdited()) {
        done(true);
        return;
    }
    auto* alert = new Alert(this);
    alert->setIdentifier(QStringLiteral("DocumentUnsavedChanges"));
    alert->setMessageText(
        desktopText(QStringLiteral("Do you want to save the changes made to the document \"%1\"?")).arg(displayName()));
    alert->setInformativeText(desktopText(QStringLiteral("Your changes will be lost if you don't save them.")));
    alert->addButton(desktopText(QStringLiteral("Save")));
    alert->addButton(desktopText(QStringLiteral("Don't Save")));
    alert->addButton(desktopText(QStringLiteral("Cancel")));
    QPointer<Document> self(this);
    alert->beginSheetModalForWindow(windowForSheet(), [self, alert, done = std::move(done)](int code) {
        alert->deleteLater();
        if (!self) {
            done(false);
            return;
        }
        if (code == Alert::SecondButtonReturn) {
            done(true);
            return;
        }
        if (code != Alert::FirstButtonReturn) {
            done(false);
            return;
        }
        Error error;
        bool saved = false;
        if (self->fileUrl().isEmpty()) {
            const QUrl url = DocumentController::sharedDocumentController().runSavePanel(self);
            if (url.isEmpty()) {
                done(false); // the user cancelled the save panel
                return;
            }
            saved = self->saveAs(url, &error);
        } else {
            saved = self->save(&error);
        }
        if (!saved) {
            self->presentError(error);
        }
        // A failed save shows its error and keeps the document open.
        done(saved);
    });
}

// m_closing makes any later call return at once, so the teardown steps run only once per document.
void Document::close() {
    if (m_closing) {
        return;
    }
    m_closing = true;
    emit willClose();
    for (WindowController* controller : windowControllers()) {
        controller->setShouldCloseDocument(false);
        controller->close();
    }
    DocumentController::sharedDocumentController().removeDocument(this);
    // Deletion waits for the event loop, so callers still on the stack can finish with the
    // document.
    deleteLater();
}

} // namespace platform
