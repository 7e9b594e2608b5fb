#include "CrashMarker.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using platform::CrashMarker;

namespace {

class CrashMarkerTest : public ::testing::Test {
protected:
    void SetUp() override { CrashMarker::resetForTesting(); }
    void TearDown() override { CrashMarker::resetForTesting(); }
    QString marker() const { return dir.path() + "/state/Framewright.running"; }
    QTemporaryDir dir;
};

// Runs `body` in a child process with the marker started; returns the child's wait status.
template <class Body>
int runChild(const QString& markerPath, Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        CrashMarker::configure(markerPath);
        if (!CrashMarker::start()) {
            ::_exit(3);
        }
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

} // namespace

TEST_F(CrashMarkerTest, AFirstLaunchHasNoCrashBehindIt) {
    CrashMarker::configure(marker());
    EXPECT_FALSE(CrashMarker::lastSessionCrashed());
    EXPECT_EQ(CrashMarker::lastSessionSignal(), 0);
}

TEST_F(CrashMarkerTest, ANormalEndLeavesNoMarker) {
    CrashMarker::configure(marker());
    ASSERT_TRUE(CrashMarker::start());
    EXPECT_TRUE(QFile::exists(marker())); // the folder is made
    CrashMarker::finish();
    EXPECT_FALSE(QFile::exists(marker()));
    CrashMarker::configure(marker());
    EXPECT_FALSE(CrashMarker::lastSessionCrashed());
}

// A session that dies of a fatal signal: the process still dies of that signal (the handler
// does not swallow it), and the next launch learns of the crash and its signal.
TEST_F(CrashMarkerTest, AFatalSignalIsSeenByTheNextLaunch) {
    for (int signalNumber : {SIGSEGV, SIGABRT, SIGFPE}) {
        SCOPED_TRACE(signalNumber);
        QFile::remove(marker());
        const int status = runChild(marker(), [signalNumber] { ::raise(signalNumber); });
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signalNumber);
        CrashMarker::configure(marker());
        EXPECT_TRUE(CrashMarker::lastSessionCrashed());
        EXPECT_EQ(CrashMarker::lastSessionSignal(), signalNumber);
    }
}

// Killed without a chance to run anything (SIGKILL): still counted as not ended normally.
TEST_F(CrashMarkerTest, AKilledSessionCountsAsCrashed) {
    const int status = runChild(marker(), [] { ::raise(SIGKILL); });
    ASSERT_TRUE(WIFSIGNALED(status));
    CrashMarker::configure(marker());
    EXPECT_TRUE(CrashMarker::lastSessionCrashed());
    EXPECT_EQ(CrashMarker::lastSessionSignal(), 0);
}

TEST_F(CrashMarkerTest, AMarkerThatCannotBeWrittenIsReported) {
    QFile blocker(dir.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CrashMarker::configure(dir.path() + "/file/inside/marker");
    EXPECT_FALSE(CrashMarker::start());
    EXPECT_FALSE(CrashMarker::isStarted());
}
