#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace platform {

// Names of the notifications an undo manager posts (object: the manager), matching its signals.
inline const QString UndoManagerCheckpointNotification = QStringLiteral("NSUndoManagerCheckpointNotification");
inline const QString UndoManagerWillUndoChangeNotification = QStringLiteral("NSUndoManagerWillUndoChangeNotification");
inline const QString UndoManagerDidUndoChangeNotification = QStringLiteral("NSUndoManagerDidUndoChangeNotification");
inline const QString UndoManagerWillRedoChangeNotification = QStringLiteral("NSUndoManagerWillRedoChangeNotification");
inline const QString UndoManagerDidRedoChangeNotification = QStringLiteral("NSUndoManagerDidRedoChangeNotification");
inline const QString UndoManagerDidOpenUndoGroupNotification =
    QStringLiteral("NSUndoManagerDidOpenUndoGroupNotification");
inline const QString UndoManagerWillCloseUndoGroupNotification =
    QStringLiteral("NSUndoManagerWillCloseUndoGroupNotification");
inline const QString UndoManagerDidCloseUndoGroupNotification =
    QStringLiteral("NSUndoManagerDidCloseUndoGroupNotification");

// Records undo actions in groups and plays them back.
//
// - Actions are registered with the object they act on (their target), so that all actions of
//   an object can be removed when it goes away. An action whose target has been destroyed is
//   skipped rather than called.
// - Groups: with groupsByEvent (the default) the first registration of an event-loop turn opens
//   a group that closes when the turn ends, so everything one user action changes is undone at
//   once. begin/endUndoGrouping nest; a nested group is part of the group around it.
// - undo() plays the newest group backwards. What is registered meanwhile becomes the redo
//   group; redo() likewise registers onto the undo stack without clearing redo. A registration
//   outside undo and redo clears the redo stack.
// - Every change is announced twice: by a signal, and by a notification of the default
//   notification centre with the manager as object.
// - Empty groups are dropped. levelsOfUndo caps the number of groups per stack (0: no cap),
//   dropping the oldest. Dropped actions are destroyed at once, freeing what they hold.
//
// Lives on one thread (the main thread for documents) and is not thread-safe.
class UndoManager : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    explicit UndoManager(QObject* parent = nullptr);
    ~UndoManager() override;

    // Records action to undo a change of target. Returns false when nothing was recorded:
    // registration disabled, or no group open while groupsByEvent is off.
    bool registerUndo(QObject* target, Action action);

    void beginUndoGrouping();
    void endUndoGrouping();
    int groupingLevel() const { return m_groupingLevel; }
    bool groupsByEvent() const { return m_groupsByEvent; }
    void setGroupsByEvent(bool groupsByEvent) { m_groupsByEvent = groupsByEvent; }
    // Closes the group this turn opened by itself now rather than at the end of the turn, for
    // work that must see the turn's changes counted (a save takes them in). Does nothing when
    // no such group is open, or while an explicit group is open inside it.
    void closeEventGroup();

    // Nesting: registration is on again after as many enables as disables.
    void disableUndoRegistration();
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return m_disableCount == 0; }

    int levelsOfUndo() const { return m_levelsOfUndo; }
    void setLevelsOfUndo(int levels);

    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();
    bool isUndoing() const { return m_undoing; }
    bool isRedoing() const { return m_redoing; }

    // Groups on each stack (the open event group counts when it holds actions).
    int undoCount() const;
    int redoCount() const { return int(m_redoStack.size()); }

    // Clears both stacks and turns registration back on.
    void removeAllActions();
    // Removes target's actions everywhere; groups left empty go.
    void removeAllActionsWithTarget(const QObject* target);

    // Names the group being recorded, or else the newest undo group.
    void setActionName(const QString& name);
    QString undoActionName() const;
    QString redoActionName() const;
    // "Undo <name>" / "Redo <name>", or just "Undo" / "Redo" without a name.
    QString undoMenuItemTitle() const;
    QString redoMenuItemTitle() const;

signals:
    // A group opens (other than a top-level one) or closes.
    void checkpoint();
    void willUndo();
    void didUndo();
    void willRedo();
    void didRedo();
    void didOpenUndoGroup();
    void willCloseUndoGroup();
    void didCloseUndoGroup();

private:
    struct Entry {
        const QObject* key = nullptr; // the target's identity, kept after it is destroyed
        QPointer<QObject> target;
        Action action;
    };
    struct Group {
        QString name;
        std::vector<Entry> entries;
    };
    using Stack = std::deque<Group>; // oldest first

    void openEventGroup();
    void endEventGroup(quint64 serial);
    void openGroup(bool announcing);
    void closeGroup(bool announcing);
    void push(Stack& stack, Group&& group, std::vector<Group>& dropped);
    void trim(Stack& stack, std::vector<Group>& dropped);
    void playBack(Stack& from, bool undoing);
    bool hasUndoableEventGroup() const;
    void announce(void (UndoManager::*signal)(), const QString& name);

    Stack m_undoStack;
    Stack m_redoStack;
    std::optional<Group> m_openGroup; // the top-level group being recorded
    int m_groupingLevel = 0;
    int m_disableCount = 0;
    int m_levelsOfUndo = 0;
    bool m_groupsByEvent = true;
    bool m_eventGroupOpen = false; // the open top-level group closes at the end of the turn
    quint64 m_eventGroupSerial = 0;
    bool m_undoing = false;
    bool m_redoing = false;
};

} // namespace platform
