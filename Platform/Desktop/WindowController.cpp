/*
 * Two process-wide values tie controllers to Qt: a table from top-level window to controller and
 * the controller whose window is main. loadWindow builds the window lazily, registers it in that
 * table and the action chain, and installs a watcher that forwards Close and WindowActivate
 * events. A close goes through handleCloseRequest, which may hold it until the document's canClose
 * answers; finishClose then runs the will-close hook and notifications, gives up main status and
 * detaches from the document, closing it when no windows remain. Activation makes the controller
 * main and tells the previous one it resigned.
 */
#include "WindowController.h"

#include "ActionChain.h"
#include "Application.h"
#include "Document.h"
#include "NotificationCenter.h"

#include <QCloseEvent>
#include <QHash>

namespace platform {

namespace {

// QPointer values read as null once a controller is deleted, so a stale entry yields null rather
// than a dangling pointer.
QHash<const QWidget*, QPointer<WindowController>>& controllersByWindow() {
    static QHash<const QWidget*, QPointer<WindowController>> table;
    return table;
}

QPointer<WindowController>& mainController() {
    static QPointer<WindowController> controller;
    return controller;
}

} // namespace

// Watches the controller's window for closing and activation.
class WindowControllerWatcher : public QObject {
public:
    // Parented to the controller, so the watcher is deleted with it.
    explicit WindowControllerWatcher(WindowController* controller) : QObject(controller), m_controller(controller) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Close:
            // A refused close must not reach the window, whose own handler would accept it.
            if (!m_controller->handleCloseRequest(event)) {
                // Returning true swallows the event.
                return true;
            }
            break;
        case QEvent::WindowActivate:
            // Only activation is forwarded; main status moves only when another controller's
            // window becomes active.
            m_controller->activationChanged(true);
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    WindowController* m_controller;
};

WindowController::WindowController(QObject* parent) : Object(parent) {}

// Undoes every registration of loadWindow before the owned window is destroyed with the members.
WindowController::~WindowController() {
    if (m_window) {
        controllersByWindow().remove(m_window.get());
        m_window->removeEventFilter(m_watcher);
        ActionChain::setNextResponder(m_window.get(), nullptr);
        if (Application::mainWindow() == m_window.get()) {
            Application::setMainWindow(nullptr);
        }
    }
}

QWidget* WindowController::window() {
    if (!m_window) {
        loadWindow();
    }
    return m_window.get();
}

void WindowController::loadWindow() {
    // makeWindow may return null; a plain widget replaces it so window() never returns null.
    m_window = makeWindow();
    if (!m_window) {
        m_window = std::make_unique<QWidget>();
    }
    controllersByWindow().insert(m_window.get(), this);
    ActionChain::setNextResponder(m_window.get(), this);
    m_watcher = new WindowControllerWatcher(this);
    m_window->installEventFilter(m_watcher);
    // The hook runs after the window is registered and watched, and the title is set after the
    // hook.
    windowDidLoad();
    synchronizeWindowTitleWithDocumentName();
}

std::unique_ptr<QWidget> WindowController::makeWindow() { return std::make_unique<QWidget>(); }

void WindowController::setDocument(Document* document) {
    if (m_document == document) {
        return;
    }
    if (m_document) {
        // Drops every connection from the old document to this controller, including the lambda
        // below.
        disconnect(m_document, nullptr, this, nullptr);
    }
    m_document = document;
    // The document follows the controller in the action chain; a null document clears that link.
    ActionChain::setNextResponder(this, document);
    if (document) {
        connect(document, &Document::fileUrlChanged, this, &WindowController::synchronizeWindowTitleWithDocumentName);
        connect(document, &Document::changeCountChanged, this, [this] {
            // Both are checked because the document can change before the window is loaded.
            if (m_window && m_document) {
                m_window->setWindowModified(m_document->isDocumentEdited());
            }
        });
    }
    // An unloaded window gets its title in loadWindow instead.
    if (m_window) {
        synchronizeWindowTitleWithDocumentName();
    }
}

void WindowController::showWindow() {
    QWidget* w = window();
    w->show();
    w->raise();
    w->activateWindow();
}

void WindowController::close() {
    if (m_window) {
        // Sends a real Close event, so it takes the same path through the watcher as a user's
        // close.
        m_window->close();
    }
}

QString WindowController::windowTitleForDocumentDisplayName(const QString& displayName) const { return displayName; }

void WindowController::synchronizeWindowTitleWithDocumentName() {
    if (!m_window || !m_document) {
        return;
    }
    // "[*]" is where Qt shows the window's modified marker.
    m_window->setWindowTitle(windowTitleForDocumentDisplayName(m_document->displayName()) + QStringLiteral("[*]"));
    m_window->setWindowModified(m_document->isDocumentEdited());
}

WindowController* WindowController::controllerForWindow(const QWidget* window) {
    // Looks up the top-level window, so any child widget finds its controller.
    return window ? controllersByWindow().value(window->window()) : nullptr;
}

bool WindowController::isMainWindowController() const { return mainController() == this; }

bool WindowController::handleCloseRequest(QEvent* event) {
    // Once finishClose has run, further close events pass unchecked.
    if (m_closing) {
        return true;
    }
    const bool lastWindowOfDocument =
        m_document && m_shouldCloseDocument && m_document->windowControllers().size() <= 1;
    // Example: the first close of an edited last window is ignored and canClose is asked; on true
    // the callback sets m_closeApproved and closes again, and that second event skips the question
    // and reaches finishClose.
    if (!m_closeApproved && lastWindowOfDocument && m_document->isDocumentEdited()) {
        // Ask first; the window closes again once the document agrees.
        event->ignore();
        // A controller deleted before the document answers makes the callback do nothing.
        QPointer<WindowController> self(this);
        m_document->canClose([self](bool shouldClose) {
            if (self && shouldClose && self->m_window) {
                self->m_closeApproved = true;
                self->m_window->close();
            }
        });
        return false;
    }
    event->accept();
    finishClose();
    return true;
}

void WindowController::finishClose() {
    // Set first, so activation events during closing are ignored and re-entrant closes pass.
    m_closing = true;
    windowWillClose();
    NotificationCenter::defaultCenter().postNotificationName(WindowWillCloseNotification, m_window.get());
    if (mainController() == this) {
        windowDidResignMain();
        NotificationCenter::defaultCenter().postNotificationName(WindowDidResignMainNotification, m_window.get());
        mainController() = nullptr;
        Application::setMainWindow(nullptr);
    }
    if (Document* document = m_document) {
        // The flag is copied before the controller is removed from the document, so the decision
        // uses its value at close time.
        const bool closeDocument = m_shouldCloseDocument;
        document->removeWindowController(this);
        // isClosing keeps a document already closing from being closed a second time.
        if (closeDocument && document->windowControllers().isEmpty() && !document->isClosing()) {
            document->close();
        }
    }
}

void WindowController::activationChanged(bool active) {
    if (!active || m_closing || mainController() == this) {
        return;
    }
    if (WindowController* previous = mainController()) {
        previous->windowDidResignMain();
        NotificationCenter::defaultCenter().postNotificationName(WindowDidResignMainNotification,
                                                                 previous->m_window.get());
    }
    mainController() = this;
    Application::setMainWindow(m_window.get());
    windowDidBecomeMain();
    NotificationCenter::defaultCenter().postNotificationName(WindowDidBecomeMainNotification, m_window.get());
}

} // namespace platform
