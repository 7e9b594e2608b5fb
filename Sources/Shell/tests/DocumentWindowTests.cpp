/*
 * Checks how a document window routes mouse moves and modifier-key changes. While a hover view is
 * set, the window sends mouse moves only to that view. Modifier presses and releases reach the
 * view's flagsChanged and also post a notification sent by the window. Clearing the view, or
 * offering a widget without the mouse-moved interface, leaves no view set. HoverView counts calls
 * through the mouse-moved interface, and TrackingLabel counts ordinary Qt mouse-move events, so
 * the test can tell which path delivered each move.
 */
#include "FWTDocumentWindow.h"
#include "NotificationCenter.h"
#include "ShellTestFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

using namespace platform;

namespace {

class HoverView : public QLabel, public FWTMouseMovedEventsView {
public:
    int moves = 0;
    int flagChanges = 0;
    void mouseMoved(QMouseEvent*) override { ++moves; }
    void flagsChanged(QKeyEvent*) override { ++flagChanges; }
};

class TrackingLabel : public QLabel {
public:
    // Tracking must be on for mouseMoveEvent to fire without a pressed button; without it the
    // first expectation would see zero moves.
    TrackingLabel() { setMouseTracking(true); }
    int moves = 0;

protected:
    void mouseMoveEvent(QMouseEvent*) override { ++moves; }
};

TEST(FWTDocumentWindow, MouseMovesGoToTheHoverViewOnlyAndFlagsAreAnnounced) {
    FWTDocumentWindow window;
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    auto* hover = new HoverView;
    auto* other = new TrackingLabel;
    auto* edit = new QLineEdit;
    layout->addWidget(hover);
    layout->addWidget(other);
    layout->addWidget(edit);
    window.setCentralWidget(central);
    window.resize(300, 300);
    window.show();
    window.activateWindow();
    // Moves and key presses are sent through the window handle, so the window has to be active
    // before any of them is simulated.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    int notifications = 0;
    // The window is passed as the sender, so only notifications posted by this window are counted.
    // The Observation is kept for the whole test.
    Observation observer = NotificationCenter::defaultCenter().addObserverForName(
        FWTDocumentWindowEventModifierFlagsChangedNotification, &window, [&](const Notification&) { ++notifications; });

    // QTest::mouseMove on the window handle takes window coordinates, so the label's centre is
    // mapped into the window first.
    const QPoint overOther = other->mapTo(&window, other->rect().center());
    QTest::mouseMove(window.windowHandle(), overOther);
    EXPECT_GT(other->moves, 0); // no hover view yet: normal handling
    const int before = other->moves;

    window.setViewForMouseMovedEvents(hover);
    EXPECT_EQ(window.viewForMouseMovedEvents(), hover);
    // The offset gives a position different from the previous move.
    QTest::mouseMove(window.windowHandle(), overOther + QPoint(3, 1));
    EXPECT_EQ(hover->moves, 1);
    EXPECT_EQ(other->moves, before);

    // Focus goes to a plain line edit, so the flag changes below must be reported by the window
    // itself, not by the focused widget.
    edit->setFocus();
    QTest::keyPress(window.windowHandle(), Qt::Key_Shift);
    QTest::keyRelease(window.windowHandle(), Qt::Key_Shift, Qt::ShiftModifier);
    // The press and the release each count as one change, giving two calls to the view and two
    // notifications.
    EXPECT_EQ(hover->flagChanges, 2);
    EXPECT_EQ(notifications, 2);

    window.setViewForMouseMovedEvents(nullptr);
    QTest::mouseMove(window.windowHandle(), overOther);
    EXPECT_EQ(hover->moves, 1);

    QLabel notAHoverView;
    window.setViewForMouseMovedEvents(&notAHoverView); // not a mouse-moved view: refused
    EXPECT_EQ(window.viewForMouseMovedEvents(), nullptr);
}

} // namespace
