/*
 * Keeps the main menu reachable while no document window is visible. The constructor attaches the
 * shared main menu to this window's bar and installs the window as an event filter on the whole
 * application, so it sees every document window's show, hide and close. Each such burst queues one
 * deferred update, which hides this window while a document window is visible or a termination is
 * under way and shows it otherwise. Closing this window sends the terminate action instead of
 * closing it.
 */
#include "FWTApplicationMenuWindow.h"

#include "Application.h"
#include "FWTApplication.h"
#include "FWTDocumentWindow.h"
#include "LocalizedString.h"
#include "Menu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QTimer>

FWTApplicationMenuWindow::FWTApplicationMenuWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("FWTApplicationMenuWindow"));
    setWindowTitle(QApplication::applicationName());
    if (platform::Menu* menu = platform::Application::mainMenu()) {
        menu->attachTo(menuBar());
    }
    auto* hint = new QLabel(
        platform::localizedString(QStringLiteral("FWTApplication"), QStringLiteral("NoDocumentOpenHint"),
                                  QStringLiteral("No project is open. Choose New or Open… in the File menu.")),
        this);
    hint->setAlignment(Qt::AlignCenter);
    hint->setMargin(24);
    setCentralWidget(hint);
    resize(480, 160);
    // Filtering on qApp rather than on each document window also catches document windows created
    // later, with nothing to register.
    qApp->installEventFilter(this);
}

FWTApplicationMenuWindow::~FWTApplicationMenuWindow() = default;

bool FWTApplicationMenuWindow::isDocumentWindowVisible() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<FWTDocumentWindow*>(window) && window->isVisible()) {
            return true;
        }
    }
    return false;
}

void FWTApplicationMenuWindow::update() {
    m_updateQueued = false;
    auto* application = qobject_cast<FWTApplication*>(QCoreApplication::instance());
    // Hiding while terminating keeps this window from popping up as the document windows close
    // during quit.
    if (isDocumentWindowVisible() || (application && application->isTerminating())) {
        hide();
    } else if (!isVisible()) {
        show();
    }
}

bool FWTApplicationMenuWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Several events from one change, such as a close followed by a hide, queue a single update
    // because the flag stays set until update clears it.
    if ((type == QEvent::Show || type == QEvent::Hide || type == QEvent::Close)
        && qobject_cast<FWTDocumentWindow*>(watched) && !m_updateQueued) {
        // Decide once the window's own change is complete.
        m_updateQueued = true;
        QTimer::singleShot(0, this, &FWTApplicationMenuWindow::update);
    }
    return QMainWindow::eventFilter(watched, event);
}

void FWTApplicationMenuWindow::closeEvent(QCloseEvent* event) {
    // Closing the last window of the program is a quit request.
    event->ignore();
    platform::Application::sendAction(QStringLiteral("terminate:"), nullptr, QVariant());
}
