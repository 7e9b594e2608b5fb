#pragma once

#include "Object.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

namespace platform {

class Document;

// Notifications a window controller posts through the default notification centre, with the
// window as object.
inline const QString WindowWillCloseNotification = QStringLiteral("NSWindowWillCloseNotification");
inline const QString WindowDidBecomeMainNotification = QStringLiteral("NSWindowDidBecomeMainNotification");
inline const QString WindowDidResignMainNotification = QStringLiteral("NSWindowDidResignMainNotification");

// Owns one window and connects it to its document. The window is made on first use of
// window() by makeWindow(); windowDidLoad() runs right after. In the action chain the
// controller follows its window and the document follows the controller.
//
// Closing the window (by the user or close()) asks the document first when this is its last
// window and it has unsaved changes; then windowWillClose() runs, the notification goes out,
// and a document left without windows closes.
class WindowController : public Object {
    Q_OBJECT
public:
    explicit WindowController(QObject* parent = nullptr);
    ~WindowController() override;

    QWidget* window();
    bool isWindowLoaded() const { return m_window != nullptr; }

    Document* document() const { return m_document; }
    // Set by Document::addWindowController.
    virtual void setDocument(Document* document);

    void showWindow();
    // Closes the window as the user would, asking about unsaved changes when needed.
    void close();
    // File ▸ Close, along the action chain of the key window.
    Q_INVOKABLE void performClose(const QVariant&) { close(); }

    // The window title from the document's display name, kept up to date while the document
    // changes its file.
    virtual QString windowTitleForDocumentDisplayName(const QString& displayName) const;
    virtual void synchronizeWindowTitleWithDocumentName();

    // Whether closing this controller's window closes the document (the last window does).
    bool shouldCloseDocument() const { return m_shouldCloseDocument; }
    void setShouldCloseDocument(bool close) { m_shouldCloseDocument = close; }

    // The controller that owns `window`, or null.
    static WindowController* controllerForWindow(const QWidget* window);

    bool isMainWindowController() const;

protected:
    // Makes the window (the controller owns it). The default makes a plain widget.
    virtual std::unique_ptr<QWidget> makeWindow();
    virtual void windowDidLoad() {}
    virtual void windowWillClose() {}
    virtual void windowDidBecomeMain() {}
    virtual void windowDidResignMain() {}

private:
    friend class WindowControllerWatcher;
    void loadWindow();
    bool handleCloseRequest(QEvent* event); // false: the close is refused for now
    void finishClose();
    void activationChanged(bool active);

    std::unique_ptr<QWidget> m_window;
    QPointer<Document> m_document;
    bool m_shouldCloseDocument = true;
    bool m_closing = false;
    bool m_closeApproved = false;
    bool m_isMain = false;
    QObject* m_watcher = nullptr;
};

} // namespace platform
