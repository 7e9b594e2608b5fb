#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

class QWidget;

namespace platform {

class MenuItem;

// Objects that decide whether a menu item whose action they would receive is enabled. A
// responder that does not implement this enables every item whose action it implements.
class MenuItemValidator {
public:
    virtual ~MenuItemValidator();
    virtual bool validateMenuItem(MenuItem* item) = 0;
};

// The action (responder) chain. An action is named as the stored tables spell it
// ("captureFrame:"); a responder implements it with a slot or Q_INVOKABLE method of the
// first keyword's name ("captureFrame") taking nothing, a QVariant (the sender as a value),
// or a pointer to a QObject class (the sender as that object, null when it is not one).
//
// An action without an explicit target goes to the first object of the chain that
// implements it:
//   1. the key window: its focus widget and that widget's ancestors up to the window, then
//      the objects linked after the window with setNextResponder() (its window controller,
//      and after that the document);
//   2. the main window the same way, when it is not the key window;
//   3. the application object and the objects linked after it;
//   4. the application delegate; 5. the document controller.
class ActionChain {
public:
    // Links `next` after `responder` (null unlinks). The link does not own anything and is
    // dropped when either object is destroyed.
    static void setNextResponder(QObject* responder, QObject* next);
    static QObject* nextResponder(const QObject* responder);

    // The chain as it stands now (each object once).
    static QList<QObject*> responderChain();

    // Whether `object` implements `action`.
    static bool respondsToAction(const QObject* object, const QString& action);

    // The object that would receive `action`: `target` when it implements it, else the first
    // responder of the chain that does (also when `target` is null); null when none does.
    static QObject* targetForAction(const QString& action, QObject* target = nullptr);

    // Sends `action` to targetForAction() with `sender`; true when a receiver was found and
    // called.
    static bool sendAction(const QString& action, QObject* target, const QVariant& sender);

    // Calls `action` on `object` directly; false when it does not implement it.
    static bool invoke(QObject* object, const QString& action, const QVariant& sender);

    // The method name an action names: "captureFrame:" -> "captureFrame",
    // "insertFrame:withAspectRatio:" -> "insertFrame".
    static QByteArray methodNameForAction(const QString& action);

    // Whether the item should be enabled now: false without a receiver for its action,
    // otherwise the receiver's validateMenuItem() when it is a MenuItemValidator, else true.
    static bool validateMenuItem(MenuItem* item);
};

} // namespace platform
