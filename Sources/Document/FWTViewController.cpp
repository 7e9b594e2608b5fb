/*
 * Base controller for sidebar panels. It owns a lazily made view, attaches to a document window
 * controller and tears itself down when that window closes. Setting a window controller starts a
 * zero-interval single-shot timer. When the timer fires, the controller observes the window's
 * will-close notification and runs setup, which binds values and then registers for notifications.
 * On will-close it saves to user defaults, stops observing and runs cleanup, which unbinds and
 * detaches the window controller.
 */
#include "FWTViewController.h"

#include "FWTMovieDocumentWindowController.h"

#include "DXLog.h"
#include "NotificationCenter.h"
#include "WindowController.h"

namespace {
constexpr int LoadingLogDomain = 1;
}

FWTViewController::FWTViewController(const QString& nibName, QObject* parent) : Object(parent), m_nibName(nibName) {
    // Setup therefore runs on a later pass of the event loop, not inside setWindowController.
    // Restarting the timer before it fires still gives only one setup.
    m_attachTimer.setSingleShot(true);
    m_attachTimer.setInterval(0);
    connect(&m_attachTimer, &QTimer::timeout, this, &FWTViewController::setWindowControllerAsync);
}

FWTViewController::~FWTViewController() {
    m_attachTimer.stop();
    // Removes every observation this object registered, including the window's will-close.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_windowController) {
        // A window controller still set here means cleanup never ran. It is only logged at level 1
        // or higher of this domain, and the pointer is then cleared.
        if (sDomainLevel[LoadingLogDomain] >= 1) {
            DXLog(QStringLiteral("Doing view contoller cleanup in dealloc of %@, this should not happen!"),
                  QString::fromLatin1(metaObject()->className()));
        }
        m_windowController = nullptr;
    }
    // A view no container took is still the panel's own.
    if (m_view && !m_view->parent()) {
        m_view->deleteLater();
    }
}

void FWTViewController::initWithWindowController(FWTMovieDocumentWindowController* windowController,
                                                 QWidget* controllerView) {
    // User defaults are restored before the view and the window controller are set.
    restoreFromUserDefaults();
    if (controllerView) {
        setView(controllerView);
    }
    setWindowController(windowController);
}

FWTMovieDocumentWindowController* FWTViewController::windowController() const { return m_windowController; }

void FWTViewController::setup() {
    bindValues();
    registerForNotifications();
}

void FWTViewController::cleanup() {
    unbindValues();
    setWindowController(nullptr);
}

void FWTViewController::setNilValueForKey(const QString& key) {
    // A null value for containerViewExpanded is stored as false; other keys go to the base class.
    if (key == QLatin1String("containerViewExpanded")) {
        setValue(key, false);
        return;
    }
    Object::setNilValueForKey(key);
}

QWidget* FWTViewController::view() {
    // The first view() call marks document state as restored whenever the controller has state
    // keys, even if no restore took place.
    if (!m_isDocumentStateRestored && !documentStateKeysDict().isEmpty()) {
        m_isDocumentStateRestored = true;
    }
    if (!m_view) {
        loadView();
    }
    return m_view;
}

void FWTViewController::setView(QWidget* view) {
    m_view = view;
    m_isViewLoaded = view != nullptr;
}

void FWTViewController::loadView() {
    // Without a nib name no view is made, and view() keeps returning null.
    if (m_nibName.isEmpty()) {
        if (sDomainLevel[LoadingLogDomain] >= 1) {
            DXLog(QStringLiteral("%@ called loadView without nibName set."),
                  QString::fromLatin1(metaObject()->className()));
        }
        return;
    }
    viewWillLoad();
    // Ownership of the made view passes out of the unique pointer. The destructor deletes it only
    // while it has no parent.
    setView(makeView().release());
    restoreFromUserDefaults();
    viewDidLoad();
}

void FWTViewController::setWindowController(FWTMovieDocumentWindowController* windowController) {
    // Setting the same controller again is ignored, so setup does not run twice.
    if (windowController == m_windowController) {
        return;
    }
    // Stops observing the old window and cancels a pending attach before switching. A null
    // controller only detaches.
    stopObservingWindow();
    m_attachTimer.stop();
    m_windowController = windowController;
    if (windowController) {
        m_attachTimer.start();
    }
}

void FWTViewController::setWindowControllerAsync() {
    // If the controller was cleared before the timer fired, nothing is attached.
    if (!m_windowController) {
        return;
    }
    m_watchedWindow = m_windowController->window();
    platform::NotificationCenter::defaultCenter().addObserver(
        this, platform::WindowWillCloseNotification, m_watchedWindow,
        [this](const platform::Notification& notification) { windowControllerWindowWillClose(notification); });
    setup();
}

void FWTViewController::stopObservingWindow() {
    platform::NotificationCenter::defaultCenter().removeObserver(this, platform::WindowWillCloseNotification, nullptr);
    m_watchedWindow = nullptr;
}

void FWTViewController::windowControllerWindowWillClose(const platform::Notification& notification) {
    // Ignores will-close for other windows and when the controller has no loaded window.
    if (!m_windowController || !m_windowController->isWindowLoaded()
        || notification.object != m_windowController->window()) {
        return;
    }
    saveToUserDefaults();
    stopObservingWindow();
    cleanup();
}

void FWTViewController::restoreFromDocumentStateDict(const QVariantMap& documentState) {
    FWTStateArchiving::restoreFromDocumentStateDict(documentState);
    // The flag is set only after the base class has applied the dictionary.
    m_isDocumentStateRestored = true;
}

void FWTViewController::setContainerViewExpanded(bool expanded) {
    // setKeyValue stores the value and publishes the change under the key that the section
    // follows.
    setKeyValue(QStringLiteral("containerViewExpanded"), m_containerViewExpanded, expanded);
}
