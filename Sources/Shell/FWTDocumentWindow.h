#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>

class QKeyEvent;
class QMouseEvent;

// Posted by the document window (object: the window) after every change of the modifier keys.
inline const QString FWTDocumentWindowEventModifierFlagsChangedNotification =
    QStringLiteral("FWTDocumentWindowEventModifierFlagsChangedNotification");

// A view that wants the window's mouse-moved events (hover) and modifier changes: the
// timeline sets itself while it shows hover feedback.
class FWTMouseMovedEventsView {
public:
    virtual ~FWTMouseMovedEventsView();
    virtual void mouseMoved(QMouseEvent* event) = 0;
    virtual void flagsChanged(QKeyEvent* event) = 0;
};

// The document window. While a view for mouse-moved events is set, every mouse move over
// the window goes to that view only, and modifier changes reach it too while it is not the
// focused widget. The bare space bar is offered to the shortcut table before anything else
// the window does with it.
class FWTDocumentWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit FWTDocumentWindow(QWidget* parent = nullptr);
    ~FWTDocumentWindow() override;

    // `view` must be a QWidget that is a FWTMouseMovedEventsView; null clears it. Not owned.
    void setViewForMouseMovedEvents(QWidget* view);
    QWidget* viewForMouseMovedEvents() const { return m_mouseMovedView; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void handleFlagsChanged(QKeyEvent* event);
    void watchWindowHandle();

    QPointer<QWidget> m_mouseMovedView;
    quint32 m_modifierFlags = 0;
    bool m_modifierFlagsKnown = false;
    bool m_watchingHandle = false;
};
