/*
 * Presents the lent settings view inside a frameless pop-up and takes it back when the pop-up
 * closes. An event filter on the pop-up turns its Close event into popoverDidClose, which reclaims
 * the view and then tells the delegate.
 */
#include "FWTRotoscopePopOverController.h"

#include <QEvent>
#include <QVBoxLayout>

FWTRotoscopePopOverController::FWTRotoscopePopOverController(QWidget* view) : m_content(view) { setView(view); }

FWTRotoscopePopOverController::~FWTRotoscopePopOverController() {
    // The delegate is cleared first so that closing the pop-up from the destructor does not call
    // back into an object that may already be destroyed.
    m_delegate = nullptr;
    dismiss();
}

void FWTRotoscopePopOverController::presentOnView(QWidget* anchor) {
    // Only one pop-up exists at a time, and nothing shows without content.
    if (m_popover || !m_content)
        return;
    auto* popover = new QWidget(anchor ? anchor->window() : nullptr, Qt::Popup | Qt::FramelessWindowHint);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(popover);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(m_content);
    m_content->show();
    popover->installEventFilter(this);
    m_popover = popover;
    popover->adjustSize();
    if (anchor) {
        // Below the button, centred on it.
        const QPoint bottom = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height()));
        popover->move(bottom.x() - popover->width() / 2, bottom.y());
    }
    popover->show();
}

void FWTRotoscopePopOverController::dismiss() {
    if (m_popover)
        m_popover->close();
}

bool FWTRotoscopePopOverController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_popover && event->type() == QEvent::Close)
        popoverDidClose();
    return FWTViewController::eventFilter(watched, event);
}

void FWTRotoscopePopOverController::popoverDidClose() {
    if (m_content) {
        // Back out of the closing popover before it is deleted.
        m_content->hide();
        // Detaching the content keeps it alive when the pop-up deletes itself on close, so it can
        // be presented again.
        m_content->setParent(nullptr);
    }
    if (m_popover)
        m_popover->removeEventFilter(this);
    m_popover = nullptr;
    if (m_delegate)
        m_delegate->rotoscopePopOverControllerDidClose(this);
}
