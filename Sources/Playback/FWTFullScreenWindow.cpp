/*
 * A frameless, always-on-top black window that keeps one content view sized to its whole area and,
 * when a controller is set, hands it every key press instead of QWidget's default handling.
 */
#include "FWTFullScreenWindow.h"

#include "FWTMovieDocumentWindowController.h"

#include <QKeyEvent>
#include <QPalette>

FWTFullScreenWindow::FWTFullScreenWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("FWTFullScreenWindow"));
    setFocusPolicy(Qt::StrongFocus);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
}

void FWTFullScreenWindow::setContentView(QWidget* view) {
    if (m_contentView == view)
        return;
    if (m_contentView) {
        m_contentView->hide();
        // The old view is deleted on a later event-loop pass rather than at once.
        m_contentView->deleteLater();
    }
    m_contentView = view;
    if (view) {
        view->setParent(this);
        view->setGeometry(rect());
        // Keys go to the window, never to the picture.
        view->setFocusPolicy(Qt::NoFocus);
        view->show();
    }
}

void FWTFullScreenWindow::keyPressEvent(QKeyEvent* event) {
    // Counted before the controller check, so keyPresses includes presses nobody handled.
    ++m_keyPresses;
    if (m_controller) {
        m_controller->processKeyDownEvent(event);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FWTFullScreenWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_contentView)
        m_contentView->setGeometry(rect());
}
