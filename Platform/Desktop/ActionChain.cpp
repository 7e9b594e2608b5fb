/*
 * Routes named actions to QObjects along a responder chain. setNextResponder links objects in a
 * static table. responderChain builds an ordered list without duplicates: the key window's focus
 * widget upward, then the main window, the application, the delegate and the shared document
 * controller. targetForAction picks the first object in that list whose meta-object has a matching
 * method. invoke calls that method directly, adapting the sender to its single parameter if it has
 * one, and validateMenuItem lets a receiver that is a MenuItemValidator answer for the item.
 */
#include "ActionChain.h"

#include "Application.h"
#include "DocumentController.h"
#include "MenuItem.h"
#include "Object.h"

#include <QApplication>
#include <QHash>
#include <QMetaMethod>
#include <QPointer>
#include <QWidget>

namespace platform {

MenuItemValidator::~MenuItemValidator() = default;

namespace {

// Links between responders. Keys are compared by address only; a link is dropped when the
// responder is destroyed, and a destroyed `next` reads as null through its QPointer.
QHash<const QObject*, QPointer<QObject>>& links() {
    static QHash<const QObject*, QPointer<QObject>> table;
    return table;
}

QMetaMethod findActionMethod(const QMetaObject* meta, const QByteArray& name) {
    // Later (more derived) declarations win, as overriding does. The slots QObject and
    // QWidget declare themselves (deleteLater, close, hide, setEnabled...) are housekeeping,
    // never actions: a stored action name must not close or hide whatever has the focus.
    const int first = meta->inherits(&QWidget::staticMetaObject) ? QWidget::staticMetaObject.methodCount()
                                                                 : QObject::staticMetaObject.methodCount();
    // Walking from the last index down returns the most derived declaration with that name.
    for (int i = meta->methodCount() - 1; i >= first; --i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Slot && method.methodType() != QMetaMethod::Method) {
            continue;
        }
        // Private methods and methods with more than one parameter are never treated as actions.
        if (method.access() == QMetaMethod::Private || method.parameterCount() > 1 || method.name() != name) {
            continue;
        }
        return method;
    }
    return {};
}

void appendWithLinks(QList<QObject*>& chain, QObject* start) {
    // Follows next-responder links from start until a link is missing.
    for (QObject* object = start; object; object = ActionChain::nextResponder(object)) {
        if (chain.contains(object)) {
            return; // a loop of links, or an object already reached another way
        }
        chain.append(object);
    }
}

void appendWindowChain(QList<QObject*>& chain, QWidget* window) {
    if (!window) {
        return;
    }
    QWidget* focus = window->focusWidget();
    // Walks from the focus widget up to the window but not including it. The window comes next
    // through appendWithLinks, followed by its links.
    for (QWidget* widget = focus; widget && widget != window; widget = widget->parentWidget()) {
        if (!chain.contains(widget)) {
            chain.append(widget);
        }
    }
    appendWithLinks(chain, window);
}

} // namespace

void ActionChain::setNextResponder(QObject* responder, QObject* next) {
    if (!responder) {
        return;
    }
    auto& table = links();
    if (!next) {
        table.remove(responder);
        return;
    }
    // Connects to destroyed only the first time, so relinking doesn't stack handlers.
    const bool isNew = !table.contains(responder);
    table.insert(responder, next);
    if (isNew) {
        // Captures the address, because the entry is removed by key while the object is being
        // destroyed.
        QObject::connect(responder, &QObject::destroyed, [responder] { links().remove(responder); });
    }
}

QObject* ActionChain::nextResponder(const QObject* responder) { return links().value(responder); }

QList<QObject*> ActionChain::responderChain() {
    QList<QObject*> chain;
    QWidget* key = Application::keyWindow();
    QWidget* main = Application::mainWindow();
    appendWindowChain(chain, key);
    // A window that is both key and main is walked only once.
    if (main != key) {
        appendWindowChain(chain, main);
    }
    if (QCoreApplication* app = QCoreApplication::instance()) {
        appendWithLinks(chain, app);
    }
    if (QObject* delegate = Application::delegate()) {
        appendWithLinks(chain, delegate);
    }
    // The controller comes last unless a link already put it earlier in the chain.
    QObject* controller = &DocumentController::sharedDocumentController();
    if (!chain.contains(controller)) {
        chain.append(controller);
    }
    return chain;
}

QByteArray ActionChain::methodNameForAction(const QString& action) {
    const qsizetype colon = action.indexOf(QLatin1Char(':'));
    // "copy:" and "copy" both give "copy", and everything from the first colon on is ignored.
    return (colon < 0 ? action : action.left(colon)).toUtf8();
}

bool ActionChain::respondsToAction(const QObject* object, const QString& action) {
    if (!object || action.isEmpty()) {
        return false;
    }
    return findActionMethod(object->metaObject(), methodNameForAction(action)).isValid();
}

QObject* ActionChain::targetForAction(const QString& action, QObject* target) {
    if (action.isEmpty()) {
        return nullptr;
    }
    if (target) {
        // An explicit target is the only candidate, with no fallback to the chain.
        return respondsToAction(target, action) ? target : nullptr;
    }
    for (QObject* responder : responderChain()) {
        if (respondsToAction(responder, action)) {
            return responder;
        }
    }
    return nullptr;
}

bool ActionChain::invoke(QObject* object, const QString& action, const QVariant& sender) {
    if (!object) {
        return false;
    }
    const QMetaMethod method = findActionMethod(object->metaObject(), methodNameForAction(action));
    if (!method.isValid()) {
        return false;
    }
    if (method.parameterCount() == 0) {
        return method.invoke(object, Qt::DirectConnection);
    }
    const QMetaType type = method.parameterMetaType(0);
    // A QVariant parameter gets the sender as it is.
    if (type == QMetaType::fromType<QVariant>()) {
        return method.invoke(object, Qt::DirectConnection, Q_ARG(QVariant, sender));
    }
    if (type.flags().testFlag(QMetaType::PointerToQObject)) {
        // The object from objectFromValue is passed only if its meta-object inherits the
        // parameter's class; otherwise null is passed.
        QObject* senderObject = objectFromValue(sender);
        if (senderObject && type.metaObject() && !senderObject->metaObject()->inherits(type.metaObject())) {
            senderObject = nullptr; // a sender of another class arrives as null, never mistyped
        }
        return method.invoke(object, Qt::DirectConnection, QGenericArgument(type.name(), &senderObject));
    }
    // Any other parameter type: the sender's value converted, when it converts.
    QVariant converted = sender;
    // If conversion fails, the parameter gets a default-constructed value of its type, such as 0
    // for int.
    if (!converted.convert(type)) {
        converted = QVariant(type);
    }
    return method.invoke(object, Qt::DirectConnection, QGenericArgument(type.name(), converted.constData()));
}

bool ActionChain::sendAction(const QString& action, QObject* target, const QVariant& sender) {
    QObject* receiver = targetForAction(action, target);
    // False when no receiver is found or the call does not go through.
    return receiver && invoke(receiver, action, sender);
}

bool ActionChain::validateMenuItem(MenuItem* item) {
    if (!item || item->actionName().isEmpty()) {
        return false;
    }
    QObject* receiver = targetForAction(item->actionName(), item->target());
    if (!receiver) {
        return false;
    }
    // A receiver that is not a validator counts as valid.
    if (auto* validator = dynamic_cast<MenuItemValidator*>(receiver)) {
        return validator->validateMenuItem(item);
    }
    return true;
}

} // namespace platform
