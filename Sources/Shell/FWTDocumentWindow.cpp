#include "FWTDocumentWindow.h"

#include "KeyCodes.h"
#include "NotificationCenter.h"
#include "ShortcutPresets.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

using namespace platform;

FWTMouseMovedEventsView::~FWTMouseMovedEventsView() = default;

FWTDocumentWindow::FWTDocumentWindow(QWidget* parent) : QMainWindow(parent) {}

FWTDocumentWindow::~FWTDocumentWindow() = default;

void FWTDocumentWindow::setViewForMouseMovedEvents(QWidget* view) {
    m_mouseMovedView = dynamic_cast<FWTMouseMovedEventsView*>(view) ? view : nullptr;
    watchWindowHandle();
}

void FWTDocumentWindow::watchWindowHandle() {
    // Mouse moves are seen where the window receives them, before Qt hands them to the widget
    // under the pointer (which only gets them with tracking on).
    if (!m_watchingHandle && windowHandle()) {
        windowHandle()->installEventFilter(this);
        m_watchingHandle = true;
    }
}

bool FWTDocumentWindow::event(QEvent* event) {
    if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show) {
        watchWindowHandle();
    }
    return QMainWindow::event(event);
}

bool FWTDocumentWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle()) {
        if (event->type() == QEvent::MouseMove && m_mouseMovedView) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->buttons() == Qt::NoButton) {
                dynamic_cast<FWTMouseMovedEventsView*>(m_mouseMovedView.data())->mouseMoved(mouse);
                return true; // to that view and nothing else
            }
        }
        // Modifier presses and releases reach the window whatever has the focus.
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            && KeyCodes::fromEvent(*static_cast<QKeyEvent*>(event)).isModifierOnly) {
            auto* key = static_cast<QKeyEvent*>(event);
            // A change of the modifier state, not every event: Qt may pass one release twice.
            const quint32 flags =
                KeyCodes::fromEvent(*key).modifierFlags & KeyCodes::DeviceIndependentModifierFlagsMask;
            if (flags != m_modifierFlags || !m_modifierFlagsKnown) {
                m_modifierFlags = flags;
                m_modifierFlagsKnown = true;
                handleFlagsChanged(key);
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void FWTDocumentWindow::handleFlagsChanged(QKeyEvent* event) {
    if (m_mouseMovedView && QApplication::focusWidget() != m_mouseMovedView) {
        dynamic_cast<FWTMouseMovedEventsView*>(m_mouseMovedView.data())->flagsChanged(event);
    }
    NotificationCenter::defaultCenter().postNotificationName(FWTDocumentWindowEventModifierFlagsChangedNotification,
                                                             this);
}

void FWTDocumentWindow::keyPressEvent(QKeyEvent* event) {
    const KeyCodes::KeyPress press = KeyCodes::fromEvent(*event);
    // Only the bare space bar: Shift, Caps Lock or any other modifier leaves it alone.
    if (press.keyCode == KeyCodes::KeySpace && (press.modifierFlags & KeyCodes::DeviceIndependentModifierFlagsMask) == 0
        && ShortcutPresets::performActionForKeyCode(KeyCodes::KeySpace, 0)) {
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}
