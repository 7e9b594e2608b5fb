/*
 * Exercises UndoManager through its public calls. The spinOnce helper ends one event-loop turn,
 * and that is when the manager closes the group it opened on the first registration of the turn.
 * The fixture's add records actions that only append text to a shared log, so playback order can
 * be read straight off the log. Value instead registers its own inverse on each set, so undo and
 * redo keep refilling each other's stack. The tests cover grouping, playback order, stack limits,
 * targets, action names, registration switches, and the signals and notifications the manager
 * sends.
 */
#include "EventLoopSpin.h"
#include "NotificationCenter.h"
#include "UndoManager.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QStringList>

#include <memory>

using platform::UndoManager;
using platform::testing::spinOnce;

namespace {

// A value whose changes are undoable, as a model's setters are: the setter registers the
// inverse change, so undo registers redo and redo registers undo again.
class Value : public QObject {
public:
    // Holds a reference, so the manager must outlive every Value made on it.
    Value(UndoManager& undo, int value = 0) : m_undo(undo), m_value(value) {}

    int value() const { return m_value; }
    void setValue(int value) {
        const int old = m_value;
        // Targets this object and captures the old value. Playing the action back calls setValue
        // again, which registers the opposite change on whichever stack is being filled at that
        // moment.
        m_undo.registerUndo(this, [this, old] { setValue(old); });
        m_value = value;
    }

private:
    UndoManager& m_undo;
    int m_value;
};

class UndoManagerTest : public ::testing::Test {
protected:
    UndoManager undo;
    QStringList log;

    // Registers an action that appends text to the log when played back.
    bool add(const QString& text, QObject* target = nullptr) {
        // Returns registerUndo's answer so tests can assert whether anything was recorded. The
        // lambda itself registers nothing when it runs.
        return undo.registerUndo(target, [this, text] { log << text; });
    }
};

} // namespace

TEST_F(UndoManagerTest, GroupsEverythingOfOneEventLoopTurn) {
    add("a");
    add("b");
    // The first registration of the turn already opened an event group, so the level is 1 without
    // any explicit grouping.
    EXPECT_EQ(undo.groupingLevel(), 1);
    EXPECT_TRUE(undo.canUndo());
    spinOnce();
    EXPECT_EQ(undo.groupingLevel(), 0);
    add("c");
    spinOnce();
    // a and b share the first turn's group and c has the second turn's, so there are two steps.
    EXPECT_EQ(undo.undoCount(), 2);

    undo.undo();
    EXPECT_EQ(log, QStringList{"c"});
    undo.undo();
    EXPECT_EQ(log, (QStringList{"c", "b", "a"})) << "a group plays back newest first";
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(UndoManagerTest, UndoClosesTheOpenEventGroupFirst) {
    add("a");
    spinOnce();
    add("b");
    add("c");
    undo.undo(); // same turn: the open group is closed and undone as a whole
    EXPECT_EQ(log, (QStringList{"c", "b"}));
    EXPECT_EQ(undo.groupingLevel(), 0);
    spinOnce(); // the end-of-turn close finds nothing left to close
    // Only the group holding a is left on the undo stack.
    EXPECT_EQ(undo.undoCount(), 1);
    add("d");
    EXPECT_EQ(undo.groupingLevel(), 1) << "a later registration opens a fresh event group";
}

TEST_F(UndoManagerTest, ExplicitGroupsNestAndJoinTheTurnsGroup) {
    undo.beginUndoGrouping();
    add("a");
    undo.beginUndoGrouping();
    add("b");
    // The inner end only returns to the outer group. Nothing becomes a step until the turn ends.
    undo.endUndoGrouping();
    undo.endUndoGrouping();
    undo.beginUndoGrouping();
    add("c");
    undo.endUndoGrouping();
    spinOnce();
    EXPECT_EQ(undo.undoCount(), 1) << "with groupsByEvent every group of a turn is one step";
    undo.undo();
    EXPECT_EQ(log, (QStringList{"c", "b", "a"}));

    // From here on, groups open only through beginUndoGrouping, and each outermost explicit pair
    // is its own step.
    undo.setGroupsByEvent(false);
    EXPECT_FALSE(add("outside")) << "without an open group nothing is recorded";
    undo.beginUndoGrouping();
    add("x");
    undo.endUndoGrouping();
    undo.beginUndoGrouping();
    undo.endUndoGrouping(); // empty groups are dropped
    undo.beginUndoGrouping();
    add("y");
    undo.endUndoGrouping();
    // x and y make two steps, and the empty pair between them adds none.
    EXPECT_EQ(undo.undoCount(), 2);
}

TEST_F(UndoManagerTest, RegisteringDuringUndoFillsRedoAndDuringRedoFillsUndo) {
    Value v(undo);
    // Each set happens in its own turn, so this builds three steps, restoring 0, 1 and 2.
    for (int n : {1, 2, 3}) {
        v.setValue(n);
        spinOnce();
    }
    undo.undo();
    EXPECT_EQ(v.value(), 2);
    EXPECT_TRUE(undo.canRedo());
    undo.undo();
    EXPECT_EQ(v.value(), 1);
    // Each undo moved one step to redo, because the setter re-registered while undoing.
    EXPECT_EQ(undo.redoCount(), 2);

    undo.redo(); // registers onto the undo stack and keeps the rest of the redo stack
    EXPECT_EQ(v.value(), 2);
    EXPECT_EQ(undo.redoCount(), 1);
    EXPECT_EQ(undo.undoCount(), 2);
    undo.redo();
    EXPECT_EQ(v.value(), 3);
    EXPECT_FALSE(undo.canRedo());

    undo.undo();
    undo.undo();
    v.setValue(10); // a new change clears what could be redone
    EXPECT_FALSE(undo.canRedo());
    spinOnce();
    undo.undo();
    // The undo stack held the step restoring 0, with the step restoring 1 now on top: 10 goes to
    // 1, then to 0.
    EXPECT_EQ(v.value(), 1);
    undo.undo();
    EXPECT_EQ(v.value(), 0);
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(UndoManagerTest, UndoingAndRedoingFlagsAreSetWhileActionsRun) {
    bool sawUndoing = false;
    bool sawRedoing = false;
    // The outer action runs during undo, so what it registers lands on the redo stack, and redo
    // then runs the inner action.
    undo.registerUndo(nullptr, [&] {
        sawUndoing = undo.isUndoing() && !undo.isRedoing();
        undo.registerUndo(nullptr, [&] { sawRedoing = undo.isRedoing() && !undo.isUndoing(); });
    });
    undo.undo();
    undo.redo();
    EXPECT_TRUE(sawUndoing);
    EXPECT_TRUE(sawRedoing);
    EXPECT_FALSE(undo.isUndoing() || undo.isRedoing());
}

TEST_F(UndoManagerTest, LevelsOfUndoDropTheOldestGroupsAndFreeThem) {
    Value v(undo);
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    // After the reset, this lambda is the token's only owner, so watch expires exactly when the
    // manager frees the action.
    undo.registerUndo(nullptr, [token] {});
    token.reset();
    spinOnce();
    // The limit is set after the token's group exists. The three later steps push out the oldest
    // groups, token first, leaving the steps that restore 1 and 2.
    undo.setLevelsOfUndo(2);
    for (int n : {1, 2, 3}) {
        v.setValue(n);
        spinOnce();
    }
    EXPECT_TRUE(watch.expired()) << "a dropped action releases what it holds";
    EXPECT_EQ(undo.undoCount(), 2);
    undo.undo();
    undo.undo();
    EXPECT_EQ(v.value(), 1);
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(undo.redoCount(), 2);
    // Lowering the limit trims the redo stack too, dropping one of its two steps.
    undo.setLevelsOfUndo(1);
    EXPECT_EQ(undo.redoCount(), 1);
}

TEST_F(UndoManagerTest, RemoveAllActionsWithTargetKeepsOthers) {
    QObject a;
    QObject b;
    add("a1", &a);
    spinOnce();
    add("a2", &a);
    add("b2", &b);
    spinOnce();
    add("b3", &b);
    add("a3", &a); // still in the open event group
    // The groups are now [a1], [a2, b2] and the open [b3, a3]. Removing a's actions empties the
    // first group, which is dropped, and leaves b2 and b3 each in its own group.
    undo.removeAllActionsWithTarget(&a);
    EXPECT_EQ(undo.undoCount(), 2) << "the group holding only a's action is gone";
    undo.undo();
    undo.undo();
    EXPECT_EQ(log, (QStringList{"b3", "b2"}));
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(UndoManagerTest, ActionsOfADestroyedTargetAreSkipped) {
    auto gone = std::make_unique<QObject>();
    QObject stays;
    add("gone", gone.get());
    add("stays", &stays);
    add("untargeted");
    // Once its target is destroyed, that action is skipped on playback, while the other two still
    // run newest first.
    gone.reset();
    undo.undo();
    EXPECT_EQ(log, (QStringList{"untargeted", "stays"}));
}

TEST_F(UndoManagerTest, ActionNamesFollowTheirGroups) {
    // With nothing to undo or redo, the titles are the bare words.
    EXPECT_EQ(undo.undoMenuItemTitle(), "Undo");
    EXPECT_EQ(undo.redoMenuItemTitle(), "Redo");
    Value v(undo);
    v.setValue(1);
    // Names the event group the setter just opened.
    undo.setActionName("Typing");
    EXPECT_EQ(undo.undoActionName(), "Typing");
    spinOnce();
    v.setValue(2);
    undo.setActionName("Move");
    spinOnce();
    EXPECT_EQ(undo.undoMenuItemTitle(), "Undo Move");
    undo.undo();
    EXPECT_EQ(undo.undoActionName(), "Typing");
    EXPECT_EQ(undo.redoActionName(), "Move") << "the redo group keeps the name of what it redoes";
    undo.undo();
    EXPECT_EQ(undo.redoMenuItemTitle(), "Redo Typing");
    // No group is open or stacked for undo here, so the name has nowhere to go.
    undo.setActionName("ignored: nothing to undo");
    EXPECT_EQ(undo.undoActionName(), "");
}

TEST_F(UndoManagerTest, RegistrationCanBeDisabledInNestedPairs) {
    // Disabling counts up, so each disable needs its own enable before registration resumes.
    undo.disableUndoRegistration();
    undo.disableUndoRegistration();
    EXPECT_FALSE(add("a"));
    undo.enableUndoRegistration();
    EXPECT_FALSE(undo.isUndoRegistrationEnabled());
    EXPECT_FALSE(add("b"));
    undo.enableUndoRegistration();
    EXPECT_TRUE(add("c"));
    spinOnce();

    undo.disableUndoRegistration();
    undo.removeAllActions(); // clears both stacks and turns registration back on
    EXPECT_FALSE(undo.canUndo());
    EXPECT_TRUE(undo.isUndoRegistrationEnabled());
}

TEST_F(UndoManagerTest, AnnouncesGroupsAndPlayback) {
    QStringList events;
    // Each connected signal appends its label, so events records the order of emission.
    auto track = [&](auto signal, const char* name) {
        QObject::connect(&undo, signal, [&events, name] { events << name; });
    };
    track(&UndoManager::checkpoint, "checkpoint");
    track(&UndoManager::didOpenUndoGroup, "didOpen");
    track(&UndoManager::willCloseUndoGroup, "willClose");
    track(&UndoManager::didCloseUndoGroup, "didClose");
    track(&UndoManager::willUndo, "willUndo");
    track(&UndoManager::didUndo, "didUndo");
    track(&UndoManager::willRedo, "willRedo");
    track(&UndoManager::didRedo, "didRedo");

    Value v(undo);
    v.setValue(1);
    undo.beginUndoGrouping();
    undo.endUndoGrouping();
    spinOnce();
    // Read against the calls: the setter opens the event group (didOpen), begin gives checkpoint
    // then didOpen, and both end and the end-of-turn close give checkpoint, willClose, didClose.
    EXPECT_EQ(events, (QStringList{"didOpen", "checkpoint", "didOpen", "checkpoint", "willClose", "didClose",
                                   "checkpoint", "willClose", "didClose"}));
    events.clear();
    undo.undo();
    undo.redo();
    // Undo and redo each send a checkpoint before their will/did pair.
    EXPECT_EQ(events, (QStringList{"checkpoint", "willUndo", "didUndo", "checkpoint", "willRedo", "didRedo"}));
}

TEST_F(UndoManagerTest, PostsTheSameChangesThroughTheNotificationCenter) {
    UndoManager otherManager;
    QStringList posted;
    auto& center = platform::NotificationCenter::defaultCenter();
    // An empty name with &undo as the object observes every notification this manager posts and
    // none from otherManager.
    auto observation = center.addObserverForName({}, &undo, [&](const platform::Notification& n) { posted << n.name; });
    Value v(undo);
    Value other(otherManager);
    v.setValue(1);
    other.setValue(1); // another manager's notifications have another object
    undo.undo();
    otherManager.undo();
    // No turn has ended, so undo first closes the open group (checkpoint, willClose, didClose) and
    // then undoes it.
    EXPECT_EQ(posted,
              (QStringList{"NSUndoManagerDidOpenUndoGroupNotification", "NSUndoManagerCheckpointNotification",
                           "NSUndoManagerWillCloseUndoGroupNotification", "NSUndoManagerDidCloseUndoGroupNotification",
                           "NSUndoManagerCheckpointNotification", "NSUndoManagerWillUndoChangeNotification",
                           "NSUndoManagerDidUndoChangeNotification"}));
}
