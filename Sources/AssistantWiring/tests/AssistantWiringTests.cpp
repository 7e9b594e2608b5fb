// The delegate's assistant services over the assistant library.
#include "FWTAssistantWiring.h"

#include "Application.h"
#include "CrashMarker.h"
#include "DXAssistantController.h"
#include "DXFeedbackSession.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Stands in for the application delegate. Each call that reaches the crash-prompt slot by this
// name bumps crashPrompts.
class CrashPromptRecorder : public QObject {
    Q_OBJECT
public:
    int crashPrompts = 0;
public slots:
    void showAppStoreFeedbackControllerForCrashReport(const QVariant&) { ++crashPrompts; }
};

class AssistantWiringTest : public ::testing::Test {
protected:
    // Crash marker, delegate and crash text provider are process-wide, and install() may set them.
    // Resetting them here keeps one test's state out of the next.
    void TearDown() override {
        platform::CrashMarker::resetForTesting();
        platform::Application::setDelegate(nullptr);
        DXFeedbackSession::setCrashReportTextProvider({});
    }
    // A marker as a crashed session leaves it (empty `contents`: none).
    void configureMarker(const QByteArray& contents) {
        // The file is removed first, so a case with null contents finds no marker at all.
        const QString path = m_dir.filePath(QStringLiteral("marker"));
        QFile::remove(path);
        // isNull rather than isEmpty: a null array means no file, while an empty non-null array
        // would write an empty marker.
        if (!contents.isNull()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(contents);
        }
        // The marker is pointed at the path only after the file is written, so it reads the
        // prepared contents.
        platform::CrashMarker::configure(path);
    }
    QTemporaryDir m_dir;
};

TEST_F(AssistantWiringTest, AFedSessionIsAFeedbackSessionOfTheGivenType) {
    auto* library = new DXAssistantController();
    // The adapter takes ownership. The raw pointer stays usable only while `controller` lives,
    // which is the whole test.
    auto controller = FWTAssistantWiring::makeAssistantController(std::unique_ptr<DXAssistantController>(library));
    controller->feedSession({{QStringLiteral("feedbackType"), DXFeedbackSessionTypeIssueReport}});
    auto session = std::dynamic_pointer_cast<DXFeedbackSession>(library->session());
    ASSERT_TRUE(session);
    EXPECT_EQ(session->feedbackType(), DXFeedbackSessionTypeIssueReport);
}

// The media back end is chosen in the environment before the application object exists, and
// a choice the user made stays; installing the services later leaves the environment alone.
TEST_F(AssistantWiringTest, TheMediaBackEndIsChosenBeforeTheApplicationAndTheUsersChoiceStays) {
    // Saved so the user's own setting can be put back after the loop changes the variable.
    const QByteArray saved = qgetenv("QT_MEDIA_BACKEND");
    const bool wasSet = qEnvironmentVariableIsSet("QT_MEDIA_BACKEND");
    struct Case {
        const char* users;
        const char* expected;
    };
    // Unset, the back end becomes ffmpeg. A value the user set, gstreamer here, is kept as it is.
    for (const Case& c : {Case{nullptr, "ffmpeg"}, Case{"gstreamer", "gstreamer"}}) {
        SCOPED_TRACE(c.users ? c.users : "(none)");
        if (c.users)
            qputenv("QT_MEDIA_BACKEND", c.users);
        else
            qunsetenv("QT_MEDIA_BACKEND");
        FWTAssistantWiring::prepareEnvironment();
        EXPECT_EQ(qgetenv("QT_MEDIA_BACKEND"), QByteArray(c.expected));
        // Cleared before install(), so the check below shows that install() itself writes nothing
        // to the environment.
        qunsetenv("QT_MEDIA_BACKEND");
        FWTAppDelegateServices services;
        FWTAssistantWiring::install(services);
        EXPECT_FALSE(qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"));
    }
    // When the variable was not set to begin with, the unset at the end of each iteration already
    // restored that state.
    if (wasSet)
        qputenv("QT_MEDIA_BACKEND", saved);
}

TEST_F(AssistantWiringTest, InstallFillsEveryAssistantService) {
    FWTAppDelegateServices services;
    FWTAssistantWiring::install(services);
    // Asserted first, because calling an empty std::function below would throw instead of failing
    // the test.
    ASSERT_TRUE(services.makeAssistantController && services.makeFeedbackController && services.launchCounter);
    EXPECT_TRUE(services.makeAssistantController());
    EXPECT_NE(services.launchCounter(), nullptr);
}

// Three markers: none gives empty text. "started" with no signal line gives the unrecorded-cause
// wording. A "signal 11" line must show up in the text as "signal 11 (".
TEST_F(AssistantWiringTest, CrashTextNamesTheSignalTheMarkerRecorded) {
    struct Case {
        QByteArray marker;
        QString expected; // empty: no text
    } cases[] = {
        {QByteArray(), QString()},
        {QByteArray("started\n"), QStringLiteral("the cause was not recorded")},
        {QByteArray("started\nsignal 11\n"), QStringLiteral("signal 11 (")},
    };
    for (const Case& c : cases) {
        configureMarker(c.marker);
        const QString text = FWTAssistantWiring::lastCrashReportText();
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(text.isEmpty()) << qPrintable(text);
        } else {
            EXPECT_TRUE(text.contains(c.expected)) << qPrintable(text);
        }
    }
}

TEST_F(AssistantWiringTest, OnlyALaunchAfterACrashOffersTheCrashPromptAfterStartingTheReporter) {
    for (bool crashed : {false, true}) {
        // "signal 6" stands for a crashed session. A null array leaves no marker, which reads as a
        // clean previous run.
        configureMarker(crashed ? QByteArray("signal 6\n") : QByteArray());
        CrashPromptRecorder delegate;
        platform::Application::setDelegate(&delegate);
        FWTAppDelegateServices services;
        int started = 0;
        // install() may wrap this hook. The count of 1 below shows the wrapped original still runs
        // exactly once.
        services.startCrashReporter = [&] { ++started; };
        FWTAssistantWiring::install(services);
        services.startCrashReporter();
        EXPECT_EQ(started, 1);
        // The prompt is queued, not shown inside startCrashReporter(), so nothing has reached the
        // delegate yet.
        EXPECT_EQ(delegate.crashPrompts, 0) << "the prompt waits for the next turn of the loop";
        // Running queued events delivers the prompt, but only in the crashed case.
        QCoreApplication::processEvents();
        EXPECT_EQ(delegate.crashPrompts, crashed ? 1 : 0);
        // Reset inside the loop, because TearDown runs only once, after both iterations.
        platform::Application::setDelegate(nullptr);
        platform::CrashMarker::resetForTesting();
    }
}

} // namespace

#include "AssistantWiringTests.moc"
