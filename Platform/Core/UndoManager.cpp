/*
 * Records undo actions into one top-level group, which openGroup creates when the grouping level
 * rises from zero and closeGroup pushes onto the undo or redo stack when the level falls back to
 * zero; nested begins and ends only move the level and announce. With groupsByEvent on, the first
 * registration or explicit begin of a turn opens an event group and posts a queued call that
 * closes it once control returns to the event loop. A serial makes a stale queued call do nothing.
 * undo and redo first close that pending group, then playBack pops the newest group and runs its
 * actions while an unannounced group collects what they register for the opposite stack.
 */
#include "UndoManager.h"

#include "NotificationCenter.h"

#include <QtDebug>

namespace platform {

UndoManager::UndoManager(QObject* parent) : QObject(parent) {}

UndoManager::~UndoManager() = default;

bool UndoManager::registerUndo(QObject* target, Action action) {
    if (!isUndoRegistrationEnabled() || !action) {
        return false;
    }
    // Outside any group, groupsByEvent decides between opening this turn's group and dropping the
    // action.
    if (m_groupingLevel == 0) {
        if (!m_groupsByEvent) {
            qWarning("UndoManager: an undo action was registered outside any group and is dropped");
            return false;
        }
        openEventGroup();
    }
    // A new change makes the undone future unreachable. The dropped actions (and what they
    // hold) are destroyed on return, once the manager's state is consistent again.
    Stack droppedRedo;
    if (!m_undoing && !m_redoing) {
        droppedRedo.swap(m_redoStack);
    }
    // key and target both start as the target: the QPointer becomes null when the object is
    // destroyed, while key keeps its address, so playBack can skip the action and
    // removeAllActionsWithTarget can still match it.
    m_openGroup->entries.push_back(Entry{target, target, std::move(action)});
    return true;
}

void UndoManager::beginUndoGrouping() {
    // At level zero an explicit begin first opens the event group, so the explicit group nests
    // inside it and its actions join the turn's group.
    if (m_groupingLevel == 0 && m_groupsByEvent && !m_undoing && !m_redoing) {
        // An explicit group opened during a turn is part of that turn's group.
        openEventGroup();
    }
    openGroup(true);
}

void UndoManager::endUndoGrouping() {
    if (m_groupingLevel == 0) {
        qWarning("UndoManager: endUndoGrouping without a matching beginUndoGrouping");
        return;
    }
    closeGroup(true);
}

void UndoManager::openEventGroup() {
    openGroup(true);
    m_eventGroupOpen = true;
    // The serial ties the queued end to this group. If undo closes group 1 and a later
    // registration opens group 2, the queued call for serial 1 finds the counter at 2 and returns.
    const quint64 serial = ++m_eventGroupSerial;
    // Posted events run after the work of the current turn, which is when the group closes.
    QMetaObject::invokeMethod(
        this, [this, serial] { endEventGroup(serial); }, Qt::QueuedConnection);
}

void UndoManager::closeEventGroup() {
    if (m_eventGroupOpen && m_groupingLevel == 1 && !m_undoing && !m_redoing) {
        closeGroup(true); // the queued end finds it closed
    }
}

void UndoManager::endEventGroup(quint64 serial) {
    if (!m_eventGroupOpen || serial != m_eventGroupSerial) {
        return; // closed already (undo, redo or an explicit end)
    }
    // While explicit groups remain open inside it, the event group stays open and this queued call
    // is spent.
    if (m_groupingLevel != 1) {
        qWarning("UndoManager: %d undo groups are still open at the end of the event", m_groupingLevel - 1);
        return;
    }
    closeGroup(true);
}

void UndoManager::openGroup(bool announcing) {
    // Only the outermost open creates a Group; a nested open adds no group, and its actions land
    // in the top-level one.
    if (m_groupingLevel == 0) {
        m_openGroup.emplace();
    } else if (announcing) {
        announce(&UndoManager::checkpoint, UndoManagerCheckpointNotification);
    }
    ++m_groupingLevel;
    if (announcing) {
        announce(&UndoManager::didOpenUndoGroup, UndoManagerDidOpenUndoGroupNotification);
    }
}

void UndoManager::closeGroup(bool announcing) {
    // Checkpoint and will-close are announced before the level drops, so observers still see the
    // group as open.
    if (announcing) {
        announce(&UndoManager::checkpoint, UndoManagerCheckpointNotification);
        announce(&UndoManager::willCloseUndoGroup, UndoManagerWillCloseUndoGroupNotification);
    }
    --m_groupingLevel;
    // Groups trimmed off a stack are held here until return, so their actions are destroyed only
    // after the stacks and flags are consistent.
    std::vector<Group> dropped;
    if (m_groupingLevel == 0) {
        m_eventGroupOpen = false;
        Group group = std::move(*m_openGroup);
        m_openGroup.reset();
        if (!group.entries.empty()) {
            // While undoing, the recorded group goes to the redo stack; while redoing or outside
            // playback, it goes to the undo stack. A group that holds no entries is discarded.
            push(m_undoing ? m_redoStack : m_undoStack, std::move(group), dropped);
        }
    }
    if (announcing) {
        announce(&UndoManager::didCloseUndoGroup, UndoManagerDidCloseUndoGroupNotification);
    }
}

void UndoManager::push(Stack& stack, Group&& group, std::vector<Group>& dropped) {
    stack.push_back(std::move(group));
    trim(stack, dropped);
}

void UndoManager::trim(Stack& stack, std::vector<Group>& dropped) {
    // A cap of 0 means no limit. Example: with a cap of 3 and 5 groups, the two oldest groups at
    // the front move into dropped.
    while (m_levelsOfUndo > 0 && int(stack.size()) > m_levelsOfUndo) {
        dropped.push_back(std::move(stack.front()));
        stack.pop_front();
    }
}

void UndoManager::disableUndoRegistration() { ++m_disableCount; }

void UndoManager::enableUndoRegistration() {
    if (m_disableCount == 0) {
        qWarning("UndoManager: enableUndoRegistration without a matching disableUndoRegistration");
        return;
    }
    --m_disableCount;
}

void UndoManager::setLevelsOfUndo(int levels) {
    // Negative values clamp to 0, which means no cap; lowering the cap trims both stacks at once.
    m_levelsOfUndo = std::max(levels, 0);
    std::vector<Group> dropped;
    trim(m_undoStack, dropped);
    trim(m_redoStack, dropped);
}

bool UndoManager::hasUndoableEventGroup() const {
    // The open event group is undoable only when nothing is nested in it, no playback is running,
    // and it holds actions, which matches what undo() would close and then play.
    return m_eventGroupOpen && m_groupingLevel == 1 && !m_undoing && !m_redoing && !m_openGroup->entries.empty();
}

bool UndoManager::canUndo() const { return !m_undoStack.empty() || hasUndoableEventGroup(); }

bool UndoManager::canRedo() const { return !m_redoStack.empty(); }

int UndoManager::undoCount() const { return int(m_undoStack.size()) + (hasUndoableEventGroup() ? 1 : 0); }

void UndoManager::undo() {
    if (m_undoing || m_redoing) {
        qWarning("UndoManager: undo while undoing or redoing is ignored");
        return;
    }
    // The turn's pending event group is closed first, so the changes just made are the first to be
    // undone. Explicit groups that are still open make undo refuse.
    if (m_groupingLevel == 1 && m_eventGroupOpen) {
        endUndoGrouping();
    }
    if (m_groupingLevel != 0) {
        qWarning("UndoManager: undo with %d undo groups still open is ignored", m_groupingLevel);
        return;
    }
    if (!m_undoStack.empty()) {
        playBack(m_undoStack, true);
    }
}

void UndoManager::redo() {
    if (m_undoing || m_redoing) {
        qWarning("UndoManager: redo while undoing or redoing is ignored");
        return;
    }
    if (m_groupingLevel == 1 && m_eventGroupOpen) {
        endUndoGrouping();
    }
    if (m_groupingLevel != 0) {
        qWarning("UndoManager: redo with %d undo groups still open is ignored", m_groupingLevel);
        return;
    }
    if (!m_redoStack.empty()) {
        playBack(m_redoStack, false);
    }
}

void UndoManager::playBack(Stack& from, bool undoing) {
    announce(&UndoManager::checkpoint, UndoManagerCheckpointNotification);
    if (undoing) {
        announce(&UndoManager::willUndo, UndoManagerWillUndoChangeNotification);
    } else {
        announce(&UndoManager::willRedo, UndoManagerWillRedoChangeNotification);
    }

    // Taken off the stack first: the actions may change the stacks (remove actions, register).
    Group group = std::move(from.back());
    from.pop_back();

    (undoing ? m_undoing : m_redoing) = true;
    // What the actions register forms the opposite group, named like the one played back.
    openGroup(false);
    m_openGroup->name = group.name;
    // Reverse order unwinds the newest change of the group first, so changes that build on one
    // another come apart in the right order.
    for (auto it = group.entries.rbegin(); it != group.entries.rend(); ++it) {
        // An action of a destroyed target would act on freed memory: skip it.
        if (it->key && !it->target) {
            continue;
        }
        it->action();
    }
    // An action that opened groups without closing them is forced back to level 1, so the playback
    // group still closes.
    if (m_groupingLevel != 1) {
        qWarning("UndoManager: an undo action left %d undo groups open", m_groupingLevel - 1);
        m_groupingLevel = 1;
    }
    // This runs before the flag is cleared, so closeGroup routes the group to the redo stack after
    // an undo and to the undo stack after a redo.
    closeGroup(false);
    (undoing ? m_undoing : m_redoing) = false;

    if (undoing) {
        announce(&UndoManager::didUndo, UndoManagerDidUndoChangeNotification);
    } else {
        announce(&UndoManager::didRedo, UndoManagerDidRedoChangeNotification);
    }
}

void UndoManager::removeAllActions() {
    // The stacks and the open group's entries are swapped into locals, so the actions are
    // destroyed on return, after the members are already empty. An open group stays open but
    // empty.
    Stack undoStack;
    Stack redoStack;
    undoStack.swap(m_undoStack);
    redoStack.swap(m_redoStack);
    std::vector<Entry> openEntries;
    if (m_openGroup) {
        openEntries.swap(m_openGroup->entries);
    }
    m_disableCount = 0;
}

void UndoManager::removeAllActionsWithTarget(const QObject* target) {
    std::vector<Entry> removed;
    auto strip = [&](Group& group) {
        // stable_partition keeps the other entries in their order; matching is by key, so actions
        // whose target is already destroyed are removed too.
        auto keep = std::stable_partition(group.entries.begin(), group.entries.end(),
                                          [target](const Entry& e) { return e.key != target; });
        std::move(keep, group.entries.end(), std::back_inserter(removed));
        group.entries.erase(keep, group.entries.end());
    };
    for (Stack* stack : {&m_undoStack, &m_redoStack}) {
        for (Group& group : *stack) {
            strip(group);
        }
        // Groups left empty leave the stacks, but the open group stays even if it is now empty.
        std::erase_if(*stack, [](const Group& g) { return g.entries.empty(); });
    }
    if (m_openGroup) {
        strip(*m_openGroup);
    }
}

void UndoManager::setActionName(const QString& name) {
    // While a group is being recorded, that group takes the name; otherwise the name goes to the
    // newest undo group.
    if (m_openGroup) {
        m_openGroup->name = name;
    } else if (!m_undoStack.empty()) {
        m_undoStack.back().name = name;
    }
}

QString UndoManager::undoActionName() const {
    if (hasUndoableEventGroup()) {
        return m_openGroup->name;
    }
    return m_undoStack.empty() ? QString() : m_undoStack.back().name;
}

QString UndoManager::redoActionName() const { return m_redoStack.empty() ? QString() : m_redoStack.back().name; }

QString UndoManager::undoMenuItemTitle() const {
    const QString name = undoActionName();
    return name.isEmpty() ? tr("Undo") : tr("Undo %1").arg(name);
}

QString UndoManager::redoMenuItemTitle() const {
    const QString name = redoActionName();
    return name.isEmpty() ? tr("Redo") : tr("Redo %1").arg(name);
}

void UndoManager::announce(void (UndoManager::*signal)(), const QString& name) {
    // The signal is emitted before the notification is posted.
    emit(this->*signal)();
    NotificationCenter::defaultCenter().postNotificationName(name, this);
}

} // namespace platform
