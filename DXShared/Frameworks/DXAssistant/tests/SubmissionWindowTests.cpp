/*
 * Runs the whole submission window flow end to end. A DXAssistantController creates a
 * DXSubmissionController for a session, which posts to a local TLS server and shows each stage in
 * its DXSubmissionWindowController. The send runs apart from the event loop, and stages reach the
 * window through it, so each test waits with spinUntil on what the window shows. SetUp clears the
 * stored window frame so placement starts from its default, and it captures opened URLs instead of
 * launching them.
 */
#include "AssistantFixture.h"
#include "DXAssistantController.h"
#include "DXAssistantURLOpener.h"
#include "DXFeedbackSession.h"
#include "DXSubmissionController.h"
#include "LocalHttpServer.h"
#include "SharedCertificate.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

using namespace assistanttest;

namespace {

class LoopbackSession : public DXFeedbackSession {
public:
    explicit LoopbackSession(QUrl url) : m_url(std::move(url)) {}
    QUrl formURL() const override { return m_url; }

private:
    QUrl m_url;
};

// Turns the event loop until `done` holds (the worker hands its stages over through it).
bool spinUntil(const std::function<bool()>& done, int limitMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class SubmissionWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString reason;
        const auto& certificate = nettest::sharedCertificate(&reason);
        ASSERT_TRUE(certificate) << reason.toStdString();
        trust = std::make_unique<nettest::TrustCertificate>(certificate->certificate);
        server = std::make_unique<nettest::LocalHttpServer>(certificate);
        // A frame stored by one test must not decide where the next test's window opens.
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(DXSubmissionWindowFrameKey);
        DXAssistantURLOpener::setHandlerForTesting([this](const QUrl& url) {
            opened << url;
            return true;
        });
    }
    void TearDown() override { DXAssistantURLOpener::setHandlerForTesting({}); }

    // Each call makes a fresh session with the same type and answer, so request bodies can be
    // compared.
    std::shared_ptr<LoopbackSession> session() {
        auto s = std::make_shared<LoopbackSession>(server->url(QStringLiteral("/feedback_assistent.lasso")));
        s->setFeedbackType(DXFeedbackSessionTypeIssueReport);
        s->setString(QStringLiteral("answer2"), QStringLiteral("The timeline & the + key"));
        return s;
    }

    DXSubmissionController* start(DXAssistantController& assistant, std::shared_ptr<DXAssistantSession> s,
                                  bool snapshot = false) {
        DXSubmissionController* submission =
            DXSubmissionController::submissionControllerForController(&assistant, std::move(s));
        submission->setTimings(0, 60000, 0);
        // The assistant window is shown only long enough to capture its frame and image for the
        // submission, then hidden again.
        if (snapshot) {
            assistant.assistantWindow()->show();
            submission->setWindowFrame(assistant.assistantWindow()->geometry());
            submission->setBackgroundImage(assistant.assistantWindow()->grab());
            assistant.assistantWindow()->hide();
        }
        // Timings and snapshot are set before the submission begins.
        submission->beginSubmission();
        return submission;
    }

    std::unique_ptr<nettest::TrustCertificate> trust;
    std::unique_ptr<nettest::LocalHttpServer> server;
    QList<QUrl> opened;
};

} // namespace

TEST_F(SubmissionWindowTest, SuccessIsShownAndTheWindowEndsAtTheTopLeft) {
    server->setHandler([](const nettest::Request&) {
        return nettest::Reply{200, "text/plain", "FEEDBACK_SUCCESSFUL"};
    });
    AssistantResources resources;
    DXAssistantController assistant(resources.bundle);
    DXSubmissionController* submission = start(assistant, session(), true);
    DXSubmissionWindowController* window = submission->windowController();
    ASSERT_TRUE(spinUntil([&] {
        return window->currentUserInfo().value(DXSubmissionWindowTitleKey)
               == QStringLiteral("Thank You for Your Feedback.");
    }));
    EXPECT_EQ(server->requestCount(), 1);
    // The controller stays registered while it shows success. After Close it is finished, and its
    // removal is awaited because it happens later, through the event loop.
    EXPECT_EQ(assistant.submissionControllerCount(), 1); // kept alive while it shows success
    window->window()->grab().save(screenshotPath(QStringLiteral("submission-success.png")));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // With no stored frame, the window ends at the top-left of the available screen area.
    EXPECT_EQ(window->window()->geometry().topLeft(), available.topLeft());
    window->defaultButton()->click(); // Close
    EXPECT_TRUE(submission->isFinished());
    ASSERT_TRUE(spinUntil([&] { return assistant.submissionControllerCount() == 0; }));
}

TEST_F(SubmissionWindowTest, ErrorsOfferTheirButtonsAndRetrySendsTheSameData) {
    int calls = 0;
    server->setHandler([&](const nettest::Request&) {
        // The first reply is 500 even though it holds the token, so it shows an error; the retry
        // then gets 200.
        return ++calls == 1 ? nettest::Reply{500, "text/plain", "FEEDBACK_SUCCESSFUL"}
                            : nettest::Reply{200, "text/plain", "FEEDBACK_SUCCESSFUL"};
    });
    AssistantResources resources;
    DXAssistantController assistant(resources.bundle);
    DXSubmissionController* submission = start(assistant, session());
    DXSubmissionWindowController* window = submission->windowController();
    ASSERT_TRUE(spinUntil([&] { return window->alternateButton()->isVisible(); }));
    EXPECT_EQ(window->alternateButton()->text(), QStringLiteral("Send E-mail…"));
    // The error layout has a fixed height of 130.
    EXPECT_EQ(window->window()->height(), 130);
    window->window()->grab().save(screenshotPath(QStringLiteral("submission-error.png")));
    // The user moves the window; the next submission opens there.
    window->window()->move(window->window()->x() + 40, window->window()->y() + 60);
    // Events are processed so the move has taken effect before the retry begins.
    QApplication::processEvents();

    submission->sendSessionAgain();
    // After the retry, the window must show the progress view, hide the alternate button, show the
    // default button, and have received a second request.
    ASSERT_TRUE(spinUntil([&] {
        return window->currentUserInfo().value(DXSubmissionWindowTypeKey) == DXSubmissionWindowViewTypeProgressKey
               && !window->alternateButton()->isVisible() && server->requestCount() == 2
               && window->defaultButton()->isVisible();
    }));
    EXPECT_EQ(server->requests()[0].body, server->requests()[1].body);
    QApplication::processEvents();
    const QPoint moved = window->window()->pos(); // where the user's window ended up
    EXPECT_NE(moved, QGuiApplication::primaryScreen()->availableGeometry().topLeft());
    window->defaultButton()->click();

    // The next submission must open where the user left the previous window.
    DXSubmissionController* next = start(assistant, session());
    ASSERT_TRUE(spinUntil([&] { return next->windowController()->window()->isVisible(); }));
    EXPECT_EQ(next->windowController()->window()->pos(), moved);
    next->closeSubmissionController();
}

TEST_F(SubmissionWindowTest, EachWindowFollowsOnlyItsOwnSession) {
    // The first session fails with 503; the handler is swapped before the second session starts.
    server->setHandler([](const nettest::Request&) { return nettest::Reply{503, "text/plain", "maintenance"}; });
    AssistantResources resources;
    DXAssistantController assistant(resources.bundle);
    auto firstSession = session();
    DXSubmissionController* first = start(assistant, firstSession);
    ASSERT_TRUE(spinUntil([&] { return first->windowController()->alternateButton()->isVisible(); }));
    const QVariantMap firstStage = first->windowController()->currentUserInfo();

    server->setHandler([](const nettest::Request&) {
        return nettest::Reply{200, "text/plain", "FEEDBACK_SUCCESSFUL"};
    });
    DXSubmissionController* second = start(assistant, session());
    ASSERT_TRUE(spinUntil([&] {
        return second->windowController()->currentUserInfo().value(DXSubmissionWindowTitleKey)
               == QStringLiteral("Thank You for Your Feedback.");
    }));
    // The second session's success must leave the first window's stage exactly as it was.
    EXPECT_EQ(first->windowController()->currentUserInfo(), firstStage);

    // Send E-mail… on the first opens a mail with the first session's data and ends it.
    first->windowController()->alternateButton()->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().scheme(), QStringLiteral("mailto"));
    EXPECT_TRUE(first->isFinished());
    // The second submission is closed explicitly so that no controller outlives the test.
    second->closeSubmissionController();
}
