#pragma once

#include "ActionChain.h"
#include "Error.h"
#include "Object.h"
#include "Observation.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QWidget;

namespace platform {

class UndoManager;
class WindowController;

// A document: one file's contents in memory, its window controllers, its undo manager and
// its count of unsaved changes. Subclasses read and write their file type; the save
// operations below decide where and whether the document adopts the written file.
//
// Observable keys: "fileURL", "fileType", "displayName", "documentEdited".
class Document : public Object, public MenuItemValidator {
    Q_OBJECT
    Q_PROPERTY(QUrl fileURL READ fileUrl WRITE setFileUrl NOTIFY fileUrlChanged)
    Q_PROPERTY(QString fileType READ fileType WRITE setFileType)
    Q_PROPERTY(QString displayName READ displayName)
    Q_PROPERTY(bool documentEdited READ isDocumentEdited)
    Q_CLASSINFO("dependentKeys:displayName", "fileURL")

public:
    // What a change did to the document.
    enum class ChangeType {
        Done,    // a change was made (or redone)
        Undone,  // a change was undone
        Cleared, // the document now matches its file (saved, reverted, opened)
    };
    enum class SaveOperation {
        Save,   // write to the document's own file
        SaveAs, // write to a new file, which the document then adopts
        SaveTo, // write a copy; the document keeps its file and its changes
    };

    explicit Document(QObject* parent = nullptr);
    ~Document() override;

    // --- File -------------------------------------------------------------------------------
    QUrl fileUrl() const { return m_fileUrl; }
    void setFileUrl(const QUrl& url);
    QString fileType() const { return m_fileType; }
    void setFileType(const QString& type) { m_fileType = type; }
    // The file's modification date when the document last read or wrote it.
    QDateTime fileModificationDate() const { return m_fileModificationDate; }
    void setFileModificationDate(const QDateTime& date) { m_fileModificationDate = date; }
    // The file name without its extension; "Untitled" (numbered after the first) without one.
    QString displayName() const;
    void setUntitledNumber(int number) { m_untitledNumber = number; }

    // --- Reading and writing (subclasses) ------------------------------------------------------
    virtual bool readFromUrl(const QUrl& url, const QString& type, Error* error) = 0;
    virtual bool writeToUrl(const QUrl& url, const QString& type, SaveOperation operation, const QUrl& originalUrl,
                            Error* error) = 0;
    // Called once the document was made for a new, untitled file.
    virtual void initializeUntitled() {}

    // --- Save routing ------------------------------------------------------------------------
    // Save: to the own file (false with an error when there is none: ask for one with
    // saveAs); SaveAs: to `url`, adopted afterwards; SaveTo: a copy at `url`. Save and SaveAs
    // clear the change count and note the file as recent; SaveTo changes nothing here.
    bool saveToUrl(const QUrl& url, const QString& type, SaveOperation operation, Error* error);
    bool save(Error* error);
    bool saveAs(const QUrl& url, Error* error);
    bool saveTo(const QUrl& url, const QString& type, Error* error);
    // Reads the own file again, dropping every unsaved change and the undo history.
    bool revertToSaved(Error* error);

    // --- Changes and undo --------------------------------------------------------------------
    // Every finished undo group counts as a change, every undo as one undone; each document
    // has its own undo manager.
    UndoManager* undoManager() const { return m_undoManager.get(); }
    void updateChangeCount(ChangeType change);
    bool isDocumentEdited() const { return m_changeCount != 0; }
    int changeCount() const { return m_changeCount; }

    // --- Commands along the action chain (window, window controller, document) ---------------
    // File ▸ Save: to the own file, or to one the save panel asks for; failures are shown.
    Q_INVOKABLE void saveDocument(const QVariant& sender);
    // File ▸ Save As…: to a file the save panel asks for, which the document adopts.
    Q_INVOKABLE void saveDocumentAs(const QVariant& sender);
    // File ▸ Revert to Saved: after the user confirmed, reads the own file again and drops
    // the unsaved changes; failures are shown. Enabled only for an edited document with a file.
    Q_INVOKABLE void revertDocumentToSaved(const QVariant& sender);
    // Edit ▸ Undo and Redo, by the document's undo manager.
    Q_INVOKABLE void undo(const QVariant& sender);
    Q_INVOKABLE void redo(const QVariant& sender);
    // Undo and Redo are enabled when there is something to undo or redo, and carry its name;
    // Revert to Saved when there are changes and a file to go back to.
    bool validateMenuItem(MenuItem* item) override;

    // --- Windows -------------------------------------------------------------------------------
    // Subclasses make their window controllers here (called once, by the document controller
    // when the document is to be shown).
    virtual void makeWindowControllers() {}
    void addWindowController(WindowController* controller);
    void removeWindowController(WindowController* controller);
    QList<WindowController*> windowControllers() const;
    virtual void showWindows();
    // The window of the first window controller (for sheets), or null.
    QWidget* windowForSheet() const;

    // Shows `error` to the user, as a sheet on the document's window when it has one.
    virtual void presentError(const Error& error);

    // --- Closing -------------------------------------------------------------------------------
    // Asks the user what to do with unsaved changes (Save / Don't Save / Cancel) unless there
    // are none; calls `done(true)` when the document may close. Saving an untitled document
    // asks for a file through the document controller's save-panel hook.
    void canClose(std::function<void(bool shouldClose)> done);
    // Closes the windows and removes the document from the document controller; the document
    // is deleted later, on the event loop.
    virtual void close();
    bool isClosing() const { return m_closing; }

signals:
    void fileUrlChanged();
    void changeCountChanged();
    void willClose();

private:
    void trackUndoManager();

    QUrl m_fileUrl;
    QString m_fileType;
    QDateTime m_fileModificationDate;
    int m_untitledNumber = 0;
    int m_changeCount = 0;
    bool m_closing = false;
    std::unique_ptr<UndoManager> m_undoManager;
    QList<QPointer<WindowController>> m_windowControllers;
};

} // namespace platform
