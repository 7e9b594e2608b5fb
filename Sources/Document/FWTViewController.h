#pragma once
// The base of every panel of the document window (sidebar tabs, capture-source options,
// time lapse, colour correction, onion skins, zoom, soundtrack, ...). A panel belongs to one
// document window controller without owning it or being owned through it by the window:
//
//   made (user-defaults state restored) → attached (initWithWindowController) → set up one
//   event-loop turn later (bindValues, registerForNotifications, watches the window close)
//   → view made on first use of view() → document state restored by the window → window
//   closes (saveToUserDefaults, cleanup) → destroyed.
//
// A panel detached before the next turn is never set up. Main thread only.
#include "FWTStateArchiving.h"
#include "Notification.h"
#include "Object.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

class FWTMovieDocumentWindowController;

class FWTViewController : public platform::Object, public FWTStateArchiving {
    Q_OBJECT
    Q_PROPERTY(bool containerViewExpanded READ containerViewExpanded WRITE setContainerViewExpanded)

public:
    // `nibName` names the panel's interface; a panel with one builds its view in makeView()
    // on first use of view(). Without one the view must be handed in.
    explicit FWTViewController(const QString& nibName = {}, QObject* parent = nullptr);
    ~FWTViewController() override;

    // The second half of construction (a C++ constructor cannot reach a subclass's key
    // table): restores the user-defaults state, takes `controllerView` as the view when one
    // is given, and attaches to the window controller. Called once by whoever made the panel;
    // makeViewController() does both halves.
    void initWithWindowController(FWTMovieDocumentWindowController* windowController, QWidget* controllerView);

    template <class T, class... Args>
    static std::unique_ptr<T> makeViewController(FWTMovieDocumentWindowController* windowController,
                                                 QWidget* controllerView, Args&&... args) {
        auto controller = std::make_unique<T>(std::forward<Args>(args)...);
        controller->initWithWindowController(windowController, controllerView);
        return controller;
    }

    // bindValues, then registerForNotifications; subclasses extend it.
    virtual void setup();
    // unbindValues, then detaches from the window controller.
    virtual void cleanup();
    // Hooks for bindings and observations; subclasses call the base.
    virtual void bindValues() {}
    virtual void unbindValues() {}
    virtual void registerForNotifications() {}
    virtual void unregisterForNotifications() {}

    // "containerViewExpanded" set to nil by a binding becomes NO; other keys go to the base.
    void setNilValueForKey(const QString& key) override;

    // The panel's view; made through loadView() on first use.
    QWidget* view();
    void setView(QWidget* view);
    bool isViewLoaded() const { return m_isViewLoaded; }
    QString nibName() const { return m_nibName; }

    FWTMovieDocumentWindowController* windowController() const;
    // Attaching to another controller schedules setup for the next event-loop turn;
    // attaching the same one again does nothing.
    void setWindowController(FWTMovieDocumentWindowController* windowController);
    // True while setup is scheduled and has not run yet.
    bool isSetupPending() const { return m_attachTimer.isActive(); }

    // The document-state restore, noted in isDocumentStateRestored().
    void restoreFromDocumentStateDict(const QVariantMap& documentState);
    bool isDocumentStateRestored() const { return m_isDocumentStateRestored; }

    bool containerViewExpanded() const { return m_containerViewExpanded; }
    void setContainerViewExpanded(bool expanded);

    // The window's will-close notification: only for this panel's window, saves the panel's
    // settings to the user defaults and cleans up.
    void windowControllerWindowWillClose(const platform::Notification& notification);

protected:
    // Makes the view of a panel with an interface name; the panel owns it until a container
    // takes it.
    virtual std::unique_ptr<QWidget> makeView() { return nullptr; }
    virtual void viewWillLoad() {}
    virtual void viewDidLoad() {}
    void loadView();

private:
    void setWindowControllerAsync();
    void stopObservingWindow();

    QString m_nibName;
    // Not owned; cleared should the window controller go first.
    QPointer<FWTMovieDocumentWindowController> m_windowController;
    QPointer<QWidget> m_view;
    QPointer<QWidget> m_watchedWindow;
    QTimer m_attachTimer;
    bool m_isViewLoaded = false;
    bool m_isDocumentStateRestored = false;
    bool m_containerViewExpanded = true;
};
