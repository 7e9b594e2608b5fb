/*
 * Tests the persistent hit queue and the task classes. A saved queue file is read back in numeric
 * key order, within the maximum age, skipping foreign or malformed entries. Changes are batched
 * into one delayed write, and a pending write is flushed when the queue is destroyed. Tasks save
 * and restore, form bodies are escaped and end with qt and z, and a dry run logs to stderr instead
 * of sending. System values are checked against the Linux host the tests run on.
 */
#include "DXTrackerConstants.h"
#include "DXTrackerQueue.h"
#include "DXTrackerSystemUtils.h"
#include "DXTrackerTaskAppView.h"
#include "DXTrackerTaskEvent.h"
#include "DXTrackerTaskSession.h"
#include "FormDecoder.h"

#include "EventLoopSpin.h"
#include "PropertyList.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Collects what the process writes to stderr (the tracker's console) while it lives.
class StderrCapture {
public:
    // The real stderr is duplicated first so it can be put back later. The flush sends output
    // buffered before the capture to the original stream rather than into the file.
    StderrCapture() : m_saved(::dup(STDERR_FILENO)) {
        m_file.open();
        std::fflush(stderr);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }
    // Restores stderr before reading, which also flushes pending stdio output into the file. The
    // seek is needed because writes through the duplicated descriptor moved the shared file offset
    // to the end.
    QString text() {
        restore();
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll());
    }

private:
    // Runs at most once: after the first call m_saved is -1, so text() followed by the destructor
    // restores only once.
    void restore() {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            m_saved = -1;
        }
    }
    QTemporaryFile m_file;
    // Descriptor of the original stderr, or -1 once it has been restored.
    int m_saved;
};

// Builds one queue-file entry in the layout the queue stores: class name, the event's saved data
// (category Saved, the given label, value 1) and the issue time in milliseconds.
QVariantMap savedEvent(const QString& label, qint64 issued) {
    return {{kDXTrackerTaskClass, QStringLiteral("DXTrackerTaskEvent")},
            {kDXTrackerTaskData, QVariantMap{{kDXTrackerTaskEventCategory, QStringLiteral("Saved")},
                                             {kDXTrackerTaskEventLabel, label},
                                             {kDXTrackerTaskEventValue, 1}}},
            {kDXTrackerTaskIssued, issued}};
}

// Pops until popTask returns null, so the queue is empty afterwards. The static_cast is only valid
// while every remaining task is an event.
QStringList labelsOf(DXTrackerQueue& queue) {
    QStringList labels;
    while (auto task = queue.popTask()) {
        labels << static_cast<DXTrackerTaskEvent*>(task.get())->label();
    }
    return labels;
}

class TrackerQueueTest : public ::testing::Test {
protected:
    // The queue file sits in a subdirectory of the temporary dir. Tests that write the file
    // themselves must create that subdirectory first.
    QString path() const { return dir.filePath(QStringLiteral("DXTrackerQueue/") + kDXTrackerPersistQueue); }
    QTemporaryDir dir;
};

} // namespace

// Entries 3 to 7 and x are dropped: too old by one millisecond, issued in the future, of an
// unknown class, without data or issue time, an app view with empty data, and a plain string.
// 'second', at 3 h 59 min old, is still young enough to be kept.
TEST_F(TrackerQueueTest, SavedHitsComeBackInQueueOrderAndOnlyWhenYoungerThanFourHours) {
    const qint64 now = DXTrackerTask::nowInMilliseconds();
    const QVariantMap file{
        // Keys out of the dictionary's own order: positions decide.
        {QStringLiteral("10"), savedEvent(QStringLiteral("third"), now - 1000)},
        {QStringLiteral("2"), savedEvent(QStringLiteral("second"), now - (3 * 3600 + 59 * 60) * 1000LL)},
        {QStringLiteral("1"), savedEvent(QStringLiteral("first"), now - 5000)},
        {QStringLiteral("3"), savedEvent(QStringLiteral("too old"), now - kDXTrackerMaxQueueTimeMiliseconds - 1)},
        {QStringLiteral("4"), savedEvent(QStringLiteral("from the future"), now + 60000)},
        {QStringLiteral("5"), QVariantMap{{kDXTrackerTaskClass, QStringLiteral("QProcess")},
                                          {kDXTrackerTaskData, QVariantMap{}},
                                          {kDXTrackerTaskIssued, now}}},
        {QStringLiteral("6"), QVariantMap{{kDXTrackerTaskClass, QStringLiteral("DXTrackerTaskEvent")}}},
        {QStringLiteral("7"), QVariantMap{{kDXTrackerTaskClass, QStringLiteral("DXTrackerTaskAppView")},
                                          {kDXTrackerTaskData, QVariantMap{}},
                                          {kDXTrackerTaskIssued, now}}},
        {QStringLiteral("x"), QStringLiteral("not a task")},
    };
    QDir().mkpath(QFileInfo(path()).absolutePath());
    // Binary property-list form is the format the queue itself writes, as the next test checks.
    ASSERT_TRUE(platform::PropertyList::writeToFile(file, path(), platform::PropertyList::Format::Binary));
    DXTrackerQueue queue(path());
    // 1, 2, 10 shows that keys are ordered as numbers. Ordered as text, "10" would come before
    // "2".
    EXPECT_EQ(labelsOf(queue), (QStringList{"first", "second", "third"}));
}

// A file that starts with the binary plist header but is truncated must not stop construction. The
// queue starts empty and the next save overwrites the bad bytes.
TEST_F(TrackerQueueTest, AnUnreadableFileGivesAnEmptyQueueAndIsReplacedOnSave) {
    QDir().mkpath(QFileInfo(path()).absolutePath());
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("bplist00 torn");
    file.close();
    DXTrackerQueue queue(path());
    EXPECT_TRUE(queue.isEmpty());
    queue.pushTask(DXTrackerTaskAppView::taskWithScreenName(QStringLiteral("About")));
    EXPECT_TRUE(queue.saveToFile());
    // Reading the task back from the same path shows the save replaced the torn file.
    DXTrackerQueue reloaded(path());
    EXPECT_EQ(reloaded.count(), 1);
}

// With a 150 ms save delay, three pushes in a row cost one write. writeCount stays 0 until the
// delay passes, reaches 1, and stays 1 afterwards.
TEST_F(TrackerQueueTest, ChangesWithinTheDelayCostOneWriteAndTheFileIsAnOrderedBinaryList) {
    DXTrackerQueue queue(path(), 150ms);
    queue.pushTask(DXTrackerTaskSession::taskWithType(QStringLiteral("start")));
    queue.pushTask(DXTrackerTaskAppView::taskWithScreenName(QStringLiteral("Document")));
    queue.pushTask(DXTrackerTaskEvent::taskWithCategory(QStringLiteral("CloseDocument"), QString(),
                                                        QStringLiteral("FramesCount"), 12));
    EXPECT_EQ(queue.writeCount(), 0) << "no write before the delay";
    ASSERT_TRUE(platform::testing::spinUntil([&] { return queue.writeCount() >= 1; }, 3s));
    // 400 ms is well past the delay, so a second write scheduled by the same pushes would show up
    // here.
    platform::testing::spinFor(400ms);
    EXPECT_EQ(queue.writeCount(), 1);

    // An independent reader sees a binary property list {"0": ..., "1": ..., "2": ...}.
    const QString python = platform::testing::findTool(QStringLiteral("python3"));
    // Without python3 the test fails instead of skipping.
    ASSERT_FALSE(python.isEmpty());
    QProcess plistlib;
    // Python's plistlib reads the file independently of the code that wrote it. Sorting the keys
    // with int gives 0, 1, 2, and the printed class names must follow push order.
    plistlib.start(python, {QStringLiteral("-c"),
                            QStringLiteral("import plistlib, sys\n"
                                           "data = open(sys.argv[1], 'rb').read()\n"
                                           "assert data.startswith(b'bplist00')\n"
                                           "d = plistlib.loads(data)\n"
                                           "print(' '.join(d[k]['DXTrackerTaskClass'] for k in sorted(d, key=int)))\n"),
                            path()});
    ASSERT_TRUE(plistlib.waitForFinished(20000));
    // On a mismatch, the script's stderr (for example a failed assertion on the bplist00 header)
    // is printed.
    EXPECT_EQ(plistlib.readAllStandardOutput().trimmed(),
              QByteArray("DXTrackerTaskSession DXTrackerTaskAppView DXTrackerTaskEvent"))
        << plistlib.readAllStandardError().constData();
}

TEST_F(TrackerQueueTest, APendingSaveIsWrittenWhenTheQueueGoes) {
    {
        // An hour's delay rules out a timed write, so the only way the tasks reach disk is the
        // save done when the queue is destroyed.
        DXTrackerQueue queue(path(), std::chrono::hours(1));
        queue.pushTask(DXTrackerTaskAppView::taskWithScreenName(QStringLiteral("Help")));
        // prependTask puts About ahead of Help, so About is popped first after reloading.
        queue.prependTask(DXTrackerTaskAppView::taskWithScreenName(QStringLiteral("About")));
    }
    DXTrackerQueue reloaded(path());
    ASSERT_EQ(reloaded.count(), 2);
    EXPECT_EQ(static_cast<DXTrackerTaskAppView*>(reloaded.popTask().get())->screenName(), QStringLiteral("About"));
    // A fresh queue opened straight after, with no event-loop spin, already reads an empty file.
    reloaded.drainQueue();
    EXPECT_TRUE(DXTrackerQueue(path()).isEmpty()) << "draining saves at once";
}

// Each kind, saved with dictionaryFromTask and restored with taskFromDictionary, keeps its class,
// data, form parameters and issue time. The fourth event has empty category, action and label.
TEST(TrackerTask, SavedFormsRoundTripForEveryKind) {
    std::vector<std::unique_ptr<DXTrackerTask>> tasks;
    tasks.push_back(DXTrackerTaskAppView::taskWithScreenName(QStringLiteral("SidebarDisplay")));
    tasks.push_back(DXTrackerTaskSession::taskWithType(QStringLiteral("end")));
    tasks.push_back(
        DXTrackerTaskEvent::taskWithCategory(QStringLiteral("Added"), QStringLiteral("a"), QStringLiteral("Audio"), 7));
    tasks.push_back(DXTrackerTaskEvent::taskWithCategory(QString(), QString(), QString(), 3));
    for (const auto& task : tasks) {
        // A fixed issue time shows the timestamp travels with the saved task instead of being
        // reset on restore.
        task->setIssued(1234567890123LL);
        const QVariantMap saved = DXTrackerTask::dictionaryFromTask(*task);
        EXPECT_EQ(saved.value(kDXTrackerTaskClass).toString(), task->className());
        const auto back = DXTrackerTask::taskFromDictionary(saved);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->className(), task->className());
        EXPECT_EQ(back->data(), task->data());
        EXPECT_EQ(back->POSTParameter(), task->POSTParameter());
        EXPECT_EQ(back->issued(), 1234567890123LL);
    }
    // An event without texts keeps only its value.
    EXPECT_EQ(tasks[3]->data().keys(), QStringList{kDXTrackerTaskEventValue});
    // With every text empty, ec, ea and el are left out of the form too, leaving only the hit type
    // and the value 3.
    EXPECT_EQ(tasks[3]->POSTParameter(), (DXTrackerParameters{{QStringLiteral("t"), QStringLiteral("event")},
                                                              {QStringLiteral("ev"), QStringLiteral("3")}}));
}

// Each label is sent as UTF-8 percent-encoding with every reserved character escaped and space as
// %20, not +. A label imitating &tid= must stay inside el. Issued at 1000 and sent at 4500, the
// form ends with qt=3500 (the difference) and z=4500 (the send time).
TEST(TrackerTask, FormTextEscapesEveryDelimiterAndEndsWithQueueTimeAndCacheBuster) {
    struct Case {
        QString label;
        QString sent;
    } cases[] = {
        {QStringLiteral("a/b:c=d"), QStringLiteral("a%2Fb%3Ac%3Dd")},
        {QStringLiteral("x&y"), QStringLiteral("x%26y")},
        {QStringLiteral("x y"), QStringLiteral("x%20y")},
        {QStringLiteral("C++ #1?"), QStringLiteral("C%2B%2B%20%231%3F")},
        {QStringLiteral("x&tid=UA-000000-00"), QStringLiteral("x%26tid%3DUA-000000-00")},
        {QStringLiteral("Kölner Dom"), QStringLiteral("K%C3%B6lner%20Dom")},
    };
    QList<QByteArray> forms;
    for (const Case& c : cases) {
        auto task = DXTrackerTaskEvent::taskWithCategory(QStringLiteral("ExportPreset"), QString(), c.label, 1);
        task->setIssued(1000);
        const DXTrackerParameters basic{{QStringLiteral("v"), QStringLiteral("1")},
                                        {QStringLiteral("tid"), QStringLiteral("UA-1-1")}};
        // mergedParameters puts the basic v and tid ahead of the task's own fields. The second
        // argument is the send time, in the same milliseconds as issued.
        const QString form = task->encodeFormPostParameters(task->mergedParameters(basic), 4500);
        EXPECT_EQ(form, QStringLiteral("v=1&tid=UA-1-1&t=event&ec=ExportPreset&el=%1&ev=1&qt=3500&z=4500").arg(c.sent));
        // After escaping, the form is pure ASCII, so toLatin1 loses nothing.
        forms << form.toLatin1();
    }
    QString reason;
    // Python parses the forms as an independent decoder. If none is available, the test fails with
    // the reason.
    const auto decoded = nettest::decodeFormsWithPython(forms, &reason);
    ASSERT_TRUE(decoded) << "no independent form decoder: " << reason.toStdString();
    ASSERT_EQ(decoded->size(), qsizetype(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Eight fields: v, tid, t, ec, el, ev, qt and z. The label coming back whole at index 4
        // shows none of its delimiters split it.
        ASSERT_EQ(decoded->at(qsizetype(i)).size(), 8) << forms[qsizetype(i)].constData();
        EXPECT_EQ(decoded->at(qsizetype(i)).at(4), qMakePair(QStringLiteral("el"), cases[i].label));
    }
}

// When both sides define t, the task's appview replaces the basic pageview. v is kept and the
// task's cd is added.
TEST(TrackerTask, TheTasksParametersWinOverTheBasicOnes) {
    auto task = DXTrackerTaskAppView::taskWithScreenName(QStringLiteral("About"));
    const DXTrackerParameters merged = task->mergedParameters(
        {{QStringLiteral("v"), QStringLiteral("1")}, {QStringLiteral("t"), QStringLiteral("pageview")}});
    EXPECT_EQ(merged, (DXTrackerParameters{{QStringLiteral("v"), QStringLiteral("1")},
                                           {QStringLiteral("t"), QStringLiteral("appview")},
                                           {QStringLiteral("cd"), QStringLiteral("About")}}));
}

// With both flags true, executeWithURL logs the request to stderr, marks it as a dry run and
// returns true without sending. The second call, with both flags false and a 5 s timeout, really
// sends, fails and fills the error.
TEST(TrackerTask, ADryRunSendsNothingAndSucceeds) {
    auto task = DXTrackerTaskSession::taskWithType(QStringLiteral("start"));
    platform::Error error;
    // Port 9 on loopback: nothing listens there, so a real send would fail.
    QString console;
    {
        StderrCapture capture;
        EXPECT_TRUE(task->executeWithURL(QUrl(QStringLiteral("https://127.0.0.1:9/collect")), {}, &error, true, true));
        console = capture.text();
    }
    // executionURL holds the body built for the call. The empty parameter map adds nothing before
    // the session's own t=event.
    EXPECT_TRUE(task->executionURL().startsWith(QStringLiteral("t=event&sc=start&ec=Device&el=")));
    // The log shows the URL, the method, the User-Agent (tracker name, version and the X11
    // platform), the Content-Type and the body, each on its own indented line.
    EXPECT_TRUE(console.contains(QStringLiteral(
        "Hit URL: https://127.0.0.1:9/collect\n    Method: POST\n    Header User-Agent: DXTracker/1.0b1 (X11; ")))
        << console.toStdString();
    EXPECT_TRUE(console.contains(QStringLiteral(
        "    Header Content-Type: application/x-www-form-urlencoded; charset=utf-8\n    Body: t=event&sc=start")));
    EXPECT_TRUE(console.contains(QStringLiteral("!!! DRY RUN !!!")));
    EXPECT_FALSE(task->executeWithURL(QUrl(QStringLiteral("https://127.0.0.1:9/collect")), {}, &error, false, false,
                                      std::chrono::seconds(5)));
    EXPECT_FALSE(error.isNull());
}

TEST(TrackerSystemUtils, ValuesDescribeThisSystem) {
    EXPECT_EQ(DXTrackerSystemUtils::os(), QStringLiteral("X11"));
    EXPECT_TRUE(DXTrackerSystemUtils::osName().startsWith(QStringLiteral("Linux ")));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(DXTrackerSystemUtils::osVersion()).hasMatch());
    EXPECT_FALSE(DXTrackerSystemUtils::model().isEmpty());
    EXPECT_EQ(DXTrackerSystemUtils::screenResolution(), QStringLiteral("0x0"))
        << "no screens without a GUI application";
    EXPECT_EQ(DXTrackerSystemUtils::screenColorDepth(), QStringLiteral("0-color-components"));
    EXPECT_EQ(DXTrackerSystemUtils::locale(), QStringLiteral("en")) << "the resources hold English only";
    EXPECT_EQ(DXTrackerSystemUtils::hardwareByKey(QStringLiteral("hw.model")), DXTrackerSystemUtils::model());
    EXPECT_FALSE(DXTrackerSystemUtils::hardwareByKey(QStringLiteral("kernel.ostype")).isEmpty());
    EXPECT_TRUE(DXTrackerSystemUtils::hardwareByKey(QStringLiteral("../../etc/passwd")).isEmpty());
}
