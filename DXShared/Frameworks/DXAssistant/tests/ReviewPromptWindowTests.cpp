/*
 * Drives the prompt window of DXAssistantAppStoreFeedbackController through its Environment, with
 * injected defaults, launch counter, clock and bundle version. URL opening is captured into opened
 * instead of launching anything. SetUp seeds four daily launch dates ending at now, so the rules
 * allow showing. The tests then change now and defaults to move the prompt between showing and
 * being held back. TearDown clears the opener hook so it does not outlive the fixture.
 */
#include "AssistantFixture.h"
#include "DXAppStoreFeedbackController.h"
#include "DXAssistantURLOpener.h"
#include "DXLaunchCounter.h"
#include "NotificationCenter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>

using namespace assistanttest;

namespace {

class ReviewPromptTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler records the URL and reports success, so no browser or store is opened.
        DXAssistantURLOpener::setHandlerForTesting([this](const QUrl& url) {
            opened << url;
            return true;
        });
        env.defaults = &defaults;
        env.launchCounter = &counter;
        env.clock = [this] { return now; };
        env.bundleVersion = [] { return 5.0; };
        env.loadAppStoreURL = false;
        // The seeded dates are now, then one, two and three days back, well inside the rule
        // windows.
        for (int i = 0; i < 4; ++i)
            dates << now.addDays(-i);
        defaults.setObject(dates, DXLaunchDatesKey);
    }
    void TearDown() override { DXAssistantURLOpener::setHandlerForTesting({}); }

    QTemporaryDir dir;
    // As in the rule tests, dir must be built before defaults, and now before counter.
    platform::UserDefaults defaults{QStringLiteral("test.review"), dir.filePath(QStringLiteral("d.plist"))};
    QDateTime now = QDateTime(QDate(2026, 12, 17), QTime(12, 0), Qt::UTC);
    DXLaunchCounter counter{defaults, [this] { return now; }};
    DXAppStoreFeedbackController::Environment env;
    QVariantList dates;
    QList<QUrl> opened;
};

} // namespace

TEST_F(ReviewPromptTest, EveryTitleBarCloseCountsAsClose) {
    DXAppStoreFeedbackController prompt(env);
    QList<int> codes;
    ASSERT_TRUE(prompt.triggerWithCompletionHandler([&](int code) { codes << code; }));
    prompt.window()->grab().save(screenshotPath(QStringLiteral("review-prompt.png")));
    // This is the size of the standard variant; the crash-report variant checked later is 620 by
    // 324.
    EXPECT_EQ(prompt.window()->size(), QSize(620, 434));
    // A title-bar close must store the close time and report code 1 to the handler.
    prompt.window()->close();
    EXPECT_FALSE(prompt.window()->isVisible());
    EXPECT_EQ(defaults.objectForKey(DXAppStoreFeedbackAssistantClosedKey).toDateTime(), now);
    EXPECT_EQ(codes, QList<int>{1});

    // A day and more later it comes again, and its title-bar close is counted again.
    now = now.addSecs(25 * 3600);
    defaults.setObject(QVariantList{now, now.addDays(-1), now.addDays(-2), now.addDays(-3)}, DXLaunchDatesKey);
    ASSERT_TRUE(prompt.triggerWithCompletionHandler([&](int code) { codes << code; }));
    prompt.window()->close();
    EXPECT_EQ(defaults.objectForKey(DXAppStoreFeedbackAssistantClosedKey).toDateTime(), now);
    EXPECT_EQ(codes, (QList<int>{1, 1}));
}

TEST_F(ReviewPromptTest, ForcedVariantsAndTheirButtons) {
    DXAppStoreFeedbackController prompt(env);
    int shows = 0;
    // The observation lives until the end of the test and counts only posts whose object is this
    // prompt.
    auto observation = platform::NotificationCenter::defaultCenter().addObserverForName(
        DXAppStoreFeedbackShowFeedbackAssistantCrashReportNotification, &prompt,
        [&](const platform::Notification&) { ++shows; });
    defaults.setBool(true, DXAppStoreFeedbackSuppressAssistantKey);
    prompt.setEnforceCrashReport(true);
    EXPECT_FALSE(prompt.triggerFeedback());
    EXPECT_FALSE(prompt.enforceCrashReport());
    EXPECT_EQ(prompt.window()->size(), QSize(620, 324));
    prompt.window()->grab().save(screenshotPath(QStringLiteral("review-prompt-crash.png")));
    // The first button found is taken to be the feedback button of the crash variant.
    auto* feedback = prompt.window()->findChildren<QPushButton*>().first();
    feedback->click();
    EXPECT_EQ(shows, 1);
    // The click stores the current bundle version 5.0 as answered. By the same-version rule, the
    // next trigger is then refused.
    EXPECT_EQ(defaults.doubleForKey(DXAppStoreFeedbackVersionCheckedKey), 5.0);
    EXPECT_FALSE(prompt.triggerFeedback()); // suppressed by the rules now

    // Forcing the standard variant still makes triggerFeedback return false. Its store button must
    // open an https link through the captured opener.
    prompt.setEnforce(true);
    EXPECT_FALSE(prompt.triggerFeedback());
    prompt.appStoreButtonClicked();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().scheme(), QStringLiteral("https"));
}
