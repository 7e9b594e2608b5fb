/*
 * Tests delayed and coalesced slot calls on a QObject, and the log's console mirror. Slots are
 * named by string and run only once the event loop turns, so each check first pumps events for a
 * while and then looks at what the Receiver recorded.
 */
#include "DXCoalescedPerform.h"
#include "DXLog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <unistd.h>

namespace {

// Records every slot call as text in arrival order. Q_OBJECT here depends on the moc file included
// at the bottom.
class Receiver : public QObject {
    Q_OBJECT
public:
    QStringList calls;
public slots:
    void announce(const QString& what) { calls << what; }
    void tick() { calls << "tick"; }
};

// Pumps events in slices of at most 5 ms until the time is up, so that queued and timed calls get
// the chance to fire.
void runEventLoopFor(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

} // namespace

TEST(DXCoalescedPerformTest, BurstsRunOnceAndCancelsStick) {
    Receiver receiver;
    for (int i = 0; i < 5; ++i)
        DXCoalescedPerform::performCoalescedSelector(&receiver, "announce", QString("hidden"), 0.01);
    DXCoalescedPerform::performCoalescedSelector(&receiver, "announce", QString("shown"), 0.01);
    DXCoalescedPerform::performCoalescedSelector(&receiver, "tick");
    EXPECT_TRUE(receiver.calls.isEmpty()) << "nothing runs inside the caller";
    runEventLoopFor(60);
    receiver.calls.sort();
    // Sorted first because only the set of calls is checked, not their order. The five identical
    // "hidden" requests fold into a single call.
    EXPECT_EQ(receiver.calls, (QStringList{"hidden", "shown", "tick"})) << "one call per distinct argument";

    receiver.calls.clear();
    DXCoalescedPerform::performDelayedSelector(&receiver, "announce", QString("a"));
    DXCoalescedPerform::performCoalescedSelector(&receiver, "announce", QString("b"), 0.01);
    // Cancelling the delayed "a" must leave the coalesced "b" for the same slot in place.
    DXCoalescedPerform::cancelDelayedSelector(&receiver, "announce", QString("a"));
    runEventLoopFor(40);
    EXPECT_EQ(receiver.calls, QStringList{"b"});

    receiver.calls.clear();
    DXCoalescedPerform::performCoalescedSelector(&receiver, "tick", {}, 0.01);
    DXCoalescedPerform::performDelayedSelector(&receiver, "announce", QString("c"));
    // Cancelling everything for the receiver also drops the coalesced call, not only the delayed
    // one.
    DXCoalescedPerform::cancelAllDelayedSelectors(&receiver);
    runEventLoopFor(40);
    EXPECT_TRUE(receiver.calls.isEmpty());
}

TEST(DXLogConsoleTest, DestinationTwoMirrorsLinesWithTimeAndProcess) {
    DXLogClose();
    QTemporaryFile capture;
    ASSERT_TRUE(capture.open());
    // stderr is flushed before and after the redirect, so that buffered bytes land on the
    // descriptor that was current when they were written.
    fflush(stderr);
    // A duplicate of the real stderr is kept so it can be put back with dup2 and then closed.
    const int saved = dup(fileno(stderr));
    ASSERT_GE(saved, 0);
    dup2(capture.handle(), fileno(stderr));
    DXLogSetDestination(DXLogDestinationFileAndConsole);
    DXLog("console %@", QString("line"));
    DXLogSetDestination(DXLogDestinationFile);
    DXLog("file only");
    fflush(stderr);
    dup2(saved, fileno(stderr));
    close(saved);
    capture.seek(0);
    const QString text = QString::fromUtf8(capture.readAll());
    // Exactly one console line may appear: it carries a timestamp with milliseconds, the process
    // name and pid. The line logged after the switch to file-only output must not reach stderr.
    EXPECT_TRUE(
        QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\S+\\[\\d+\\] console line\\n$")
            .match(text)
            .hasMatch())
        << text.toStdString();
}

#include "DXCoalescedPerformTests.moc"
