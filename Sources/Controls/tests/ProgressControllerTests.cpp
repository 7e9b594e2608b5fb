/*
 * These tests drive the shared DXProgressController through the panel's states. It appears as a
 * window-modal sheet on a visible window, and otherwise as a free non-modal panel. Values from 0
 * to 1 map onto the bar, while 1 or a negative value switches to indeterminate. The tests also
 * cover the cancel button and cancel function, and notifications posted only when the user is
 * looking elsewhere. They cover the document-name subtitle, the application-modal variant with
 * launcher progress, and rebuilding the panel after a closing window destroyed it.
 */
#include "DXDockTileProgress.h"
#include "DXProgressController.h"
#include "DXUserNotification.h"
#include "Document.h"
#include "EventLoopSpin.h"
#include "WindowController.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

#include <memory>

namespace {

class ProgressControllerTest : public ::testing::Test {
protected:
    // Each test gets a fresh shared controller. Notifications are collected in posted instead of
    // being delivered, and whether the application is active is read from the fixture's flag.
    void SetUp() override {
        DXProgressController::resetSharedControllerForTesting();
        DXUserNotificationCenter::setDelivererForTesting(
            [this](const DXUserNotification& notification) { posted.push_back(notification); });
        DXProgressController::setApplicationActiveProbeForTesting([this] { return applicationActive; });
        controller = DXProgressController::sharedController();
    }
    // The hooks are cleared because their lambdas capture this fixture, which is destroyed after
    // the test.
    void TearDown() override {
        DXProgressController::resetSharedControllerForTesting();
        DXUserNotificationCenter::setDelivererForTesting(nullptr);
        DXProgressController::setApplicationActiveProbeForTesting(nullptr);
    }

    // Returns an exposed window, which a progress sheet can attach to.
    std::unique_ptr<QMainWindow> visibleWindow() {
        auto window = std::make_unique<QMainWindow>();
        window->resize(600, 400);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    DXProgressController* controller = nullptr;
    std::vector<DXUserNotification> posted;
    // Tests set this to false to act as if another application were active.
    bool applicationActive = true;
};

TEST_F(ProgressControllerTest, OneInstance) {
    EXPECT_EQ(DXProgressController::sharedController(), controller);
    EXPECT_FALSE(controller->isProgressVisible());
    // Before any progress is shown, the controller reports a sheet layout at sheet height, and the
    // launcher progress is hidden with range 0..1.
    EXPECT_TRUE(controller->isSheet());
    EXPECT_TRUE(controller->dockProgress().isHidden());
    EXPECT_EQ(controller->dockProgress().minimum(), 0.0);
    EXPECT_EQ(controller->dockProgress().maximum(), 1.0);
    EXPECT_EQ(controller->window()->height(), DXProgressController::SheetContentHeight);
}

TEST_F(ProgressControllerTest, SheetOnAVisibleWindow) {
    auto window = visibleWindow();
    controller->beginProgressSheet(QStringLiteral("Exporting"), QStringLiteral("Frame 1 of 10"), 0.1f, window.get(),
                                   nullptr);
    EXPECT_TRUE(controller->isProgressVisible());
    EXPECT_TRUE(controller->isSheet());
    EXPECT_EQ(controller->windowForSheet(), window.get());
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_EQ(controller->window()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(controller->window()->height(), DXProgressController::SheetContentHeight);
    EXPECT_TRUE(controller->titleTextField()->isVisible());
    EXPECT_TRUE(controller->titleBottomBox()->isVisible());
    EXPECT_EQ(controller->titleTextField()->text(), QStringLiteral("Exporting"));
    EXPECT_EQ(controller->progressTextField()->text(), QStringLiteral("Frame 1 of 10"));
    // The bar counts ten-thousandths: 0.1 shows as 1000, and 0.5 later shows as 5000.
    EXPECT_EQ(controller->progressBar()->value(), 1000);
    // With no cancel function given, the Cancel button is not shown.
    EXPECT_FALSE(controller->cancelButton()->isVisible());

    const int width = controller->window()->width();
    // Ending turns the sheet back into a panel: panel height, same width, empty progress text, and
    // no window to attach to.
    controller->endProgressSheet();
    EXPECT_FALSE(controller->isProgressVisible());
    EXPECT_FALSE(controller->window()->isVisible());
    EXPECT_FALSE(controller->isSheet());
    EXPECT_EQ(controller->window()->height(), DXProgressController::PanelContentHeight);
    EXPECT_EQ(controller->window()->width(), width);
    EXPECT_EQ(controller->windowForSheet(), nullptr);
    EXPECT_EQ(controller->progressTextField()->text(), QString());
    // The panel belongs to no window afterwards: closing the window leaves it alone.
    QPointer<QDialog> panel = controller->window();
    // The panel has been detached, so destroying the former window leaves it alive.
    window.reset();
    EXPECT_TRUE(panel);
}

TEST_F(ProgressControllerTest, HiddenWindowGivesACentredPanelWithoutTitleRow) {
    QMainWindow hidden;
    // A hidden window cannot carry a sheet, so a non-modal panel without the title row appears. A
    // value of -1 makes the bar indeterminate, which shows as maximum 0.
    controller->beginProgressSheet(QStringLiteral("Importing"), QStringLiteral("Reading"), -1.0f, &hidden, nullptr);
    EXPECT_TRUE(controller->isProgressVisible());
    EXPECT_FALSE(controller->isSheet());
    EXPECT_EQ(controller->windowForSheet(), nullptr);
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_EQ(controller->window()->windowModality(), Qt::NonModal);
    EXPECT_EQ(controller->window()->height(), DXProgressController::PanelContentHeight);
    EXPECT_FALSE(controller->titleTextField()->isVisible());
    EXPECT_FALSE(controller->titleBottomBox()->isVisible());
    EXPECT_TRUE(controller->indeterminateProgress());
    EXPECT_EQ(controller->progressBar()->maximum(), 0);
    controller->endProgress();
    EXPECT_FALSE(controller->window()->isVisible());
}

TEST_F(ProgressControllerTest, ValueRules) {
    // At setup, 1.0 shows a full determinate bar.
    controller->setupProgress(QStringLiteral("t"), QStringLiteral("x"), 1.0f);
    EXPECT_FALSE(controller->indeterminateProgress());
    EXPECT_EQ(controller->progressBar()->value(), controller->progressBar()->maximum());

    controller->updateProgressValue(0.5f);
    EXPECT_FALSE(controller->indeterminateProgress());
    EXPECT_EQ(controller->progressBar()->value(), 5000);
    EXPECT_EQ(controller->progressValue().toFloat(), 0.5f);

    // An update to 1.0 switches to indeterminate instead, and the last value, 0.5, is kept.
    controller->updateProgressValue(1.0f);
    EXPECT_TRUE(controller->indeterminateProgress());
    EXPECT_EQ(controller->progressBar()->maximum(), 0);
    EXPECT_EQ(controller->progressValue().toFloat(), 0.5f);

    controller->updateProgressValue(0.25f);
    EXPECT_FALSE(controller->indeterminateProgress());
    // A negative update also switches to indeterminate, as does -1 at setup. Setup with 0 returns
    // to a determinate bar at 0.
    controller->updateProgressValue(-1.0f);
    EXPECT_TRUE(controller->indeterminateProgress());
    controller->setupProgress(QStringLiteral("t"), QStringLiteral("x"), -1.0f);
    EXPECT_TRUE(controller->indeterminateProgress());
    controller->setupProgress(QStringLiteral("t"), QStringLiteral("x"), 0.0f);
    EXPECT_FALSE(controller->indeterminateProgress());
    EXPECT_EQ(controller->progressBar()->value(), 0);
}

TEST_F(ProgressControllerTest, NullTextKeepsTheLine) {
    controller->setupProgress(QStringLiteral("t"), QStringLiteral("first"), 0.0f);
    // A null QString leaves the current line unchanged, while a non-null string replaces it.
    controller->updateProgressText(QString());
    EXPECT_EQ(controller->progressText(), QStringLiteral("first"));
    controller->updateProgressText(QStringLiteral("second"));
    EXPECT_EQ(controller->progressTextField()->text(), QStringLiteral("second"));
}

struct CancelCase {
    bool canBeCanceled;
    bool withInvocation;
    bool visible;
    bool enabled;
    friend void PrintTo(const CancelCase& c, std::ostream* os) {
        *os << (c.canBeCanceled ? "can cancel" : "cannot cancel")
            << (c.withInvocation ? ", with function" : ", no function");
    }
};

class CancelButtonTable : public ProgressControllerTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelButtonTable, FollowsFlagAndFunction) {
    const CancelCase& c = GetParam();
    QWidget holder; // the panel's buttons report visibility only while the panel shows
    controller->beginProgressSheet(QStringLiteral("t"), QStringLiteral("x"), 0.0f, nullptr, nullptr);
    if (c.withInvocation) {
        controller->setCancelInvocation([] {});
    }
    controller->setCanBeCanceled(c.canBeCanceled);
    EXPECT_EQ(controller->cancelButton()->isVisible(), c.visible);
    EXPECT_EQ(controller->cancelButton()->isEnabled(), c.enabled);
    controller->endProgress();
}

// The button shows when canceling is allowed or a function is set. It is disabled only when a
// function is set but canceling is not allowed.
INSTANTIATE_TEST_SUITE_P(Table, CancelButtonTable,
                         ::testing::Values(CancelCase{true, true, true, true}, CancelCase{true, false, true, true},
                                           CancelCase{false, true, true, false},
                                           CancelCase{false, false, false, true}));

TEST_F(ProgressControllerTest, CancelRunsTheFunctionAndLeavesThePanel) {
    int cancels = 0;
    // Passing a function to begin makes the progress cancelable and shows the button.
    controller->beginProgressSheet(QStringLiteral("t"), QStringLiteral("x"), 0.0f, nullptr, [&] { ++cancels; });
    EXPECT_TRUE(controller->canBeCanceled());
    EXPECT_TRUE(controller->cancelButton()->isVisible());
    QTest::mouseClick(controller->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancels, 1);
    // Cancel runs the function once but leaves the panel showing; ending it is up to the caller.
    EXPECT_TRUE(controller->isProgressVisible());
    EXPECT_TRUE(controller->window()->isVisible());

    // A begin without a function keeps the one stored, but offers no Cancel.
    controller->endProgress();
    controller->setCancelInvocation([&] { cancels += 10; });
    // A begin without a function keeps the stored one, but reports not cancelable and disables the
    // button.
    controller->beginProgressSheet(QStringLiteral("t"), QStringLiteral("x"), 0.0f, nullptr, nullptr);
    EXPECT_TRUE(controller->hasCancelInvocation());
    EXPECT_FALSE(controller->canBeCanceled());
    EXPECT_FALSE(controller->cancelButton()->isEnabled());
    controller->endProgress();
    // Ending drops the function, so a later progressCancel runs nothing and the count stays at 1.
    EXPECT_FALSE(controller->hasCancelInvocation());
    controller->progressCancel();
    EXPECT_EQ(cancels, 1);
}

TEST_F(ProgressControllerTest, CancelThatEndsTheProgressIsSafe) {
    // This cancel function ends the progress from inside the button click. The click must return
    // normally with the progress hidden.
    controller->beginProgressSheet(QStringLiteral("t"), QStringLiteral("x"), 0.0f, nullptr,
                                   [this] { controller->endProgress(); });
    QTest::mouseClick(controller->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(controller->isProgressVisible());
}

TEST_F(ProgressControllerTest, EndingWhenNothingShowsIsHarmless) {
    // Ending when nothing is showing posts no notification.
    controller->endProgress();
    controller->endProgressSheet();
    EXPECT_FALSE(controller->isProgressVisible());
    EXPECT_TRUE(posted.empty());
}

TEST_F(ProgressControllerTest, NotificationWhenTheUserLooksElsewhere) {
    auto window = visibleWindow();
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window.get());

    // Key window in the active application: nothing is posted.
    controller->beginProgressSheet(QStringLiteral("Export"), QStringLiteral("x"), QStringLiteral("Export finished"),
                                   0.0f, window.get(), nullptr);
    controller->endProgress();
    ASSERT_TRUE(window->isActiveWindow());
    EXPECT_TRUE(posted.empty());

    // Another application active: one notification.
    applicationActive = false;
    // With the application inactive, one notification is posted. It carries the notification
    // title, "DefaultSoundName" and a valid delivery date, and the title is then cleared.
    controller->beginProgressSheet(QStringLiteral("Export"), QStringLiteral("x"), QStringLiteral("Export finished"),
                                   0.0f, window.get(), nullptr);
    controller->endProgress();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].title, QStringLiteral("Export finished"));
    EXPECT_EQ(posted[0].soundName, QStringLiteral("DefaultSoundName"));
    EXPECT_TRUE(posted[0].deliveryDate.isValid());
    EXPECT_TRUE(controller->notificationTitleText().isEmpty());

    // Ending again posts nothing more: the title was cleared.
    controller->endProgress();
    EXPECT_EQ(posted.size(), 1u);
}

TEST_F(ProgressControllerTest, FreePanelAlwaysPostsWithoutSubtitle) {
    applicationActive = true;
    // A panel with no window posts even while the application is active, and its notification has
    // an empty subtitle.
    controller->beginProgressSheet(QStringLiteral("Import"), QStringLiteral("x"), QStringLiteral("Import finished"),
                                   0.0f, nullptr, nullptr);
    controller->endProgress();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_TRUE(posted[0].subtitle.isEmpty());
    // Without a notification title nothing is posted.
    controller->beginProgressSheet(QStringLiteral("Import"), QStringLiteral("x"), 0.0f, nullptr, nullptr);
    controller->endProgress();
    EXPECT_EQ(posted.size(), 1u);
}

// A stub document whose read and write succeed without touching files, so only its file URL
// matters to the test.
class NamedDocument : public platform::Document {
public:
    bool readFromUrl(const QUrl&, const QString&, platform::Error*) override { return true; }
    bool writeToUrl(const QUrl&, const QString&, SaveOperation, const QUrl&, platform::Error*) override { return true; }
};

TEST_F(ProgressControllerTest, SubtitleIsTheDocumentsName) {
    NamedDocument document;
    document.setFileUrl(QUrl::fromLocalFile(QStringLiteral("/tmp/Beach Walk.mov")));
    auto* windowController = new platform::WindowController(&document);
    document.addWindowController(windowController);
    QWidget* window = windowController->window();
    window->resize(300, 200);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    applicationActive = false;
    controller->beginProgressSheet(QStringLiteral("Save"), QStringLiteral("x"), QStringLiteral("Saved"), 0.0f, window,
                                   nullptr);
    EXPECT_TRUE(controller->isSheet());
    controller->endProgress();
    ASSERT_EQ(posted.size(), 1u);
    // The subtitle is the document's file name without its extension.
    EXPECT_EQ(posted[0].subtitle, QStringLiteral("Beach Walk"));
}

TEST_F(ProgressControllerTest, ModalVariantShowsTheLauncherProgress) {
    // beginProgress runs an application-modal session and shows the launcher progress at the given
    // fraction.
    controller->beginProgress(QStringLiteral("Rendering"), QStringLiteral("x"), 0.4f);
    EXPECT_TRUE(controller->isModalSessionRunning());
    EXPECT_TRUE(controller->isProgressVisible());
    EXPECT_FALSE(controller->isSheet());
    EXPECT_EQ(controller->window()->windowModality(), Qt::ApplicationModal);
    EXPECT_FALSE(controller->dockProgress().isHidden());
    EXPECT_DOUBLE_EQ(controller->dockProgress().fraction(), double(0.4f));
    // A second begin while the session runs starts no second one.
    controller->beginProgress(QStringLiteral("Rendering"), QStringLiteral("y"), 0.5f);
    EXPECT_TRUE(controller->isModalSessionRunning());
    // Ending stops the session, hides the launcher progress, hides the panel and resets its
    // modality to NonModal.
    controller->endProgress();
    EXPECT_FALSE(controller->isModalSessionRunning());
    EXPECT_TRUE(controller->dockProgress().isHidden());
    EXPECT_FALSE(controller->window()->isVisible());
    EXPECT_EQ(controller->window()->windowModality(), Qt::NonModal);
}

TEST_F(ProgressControllerTest, PanelComesBackWhenAClosingWindowTookIt) {
    auto window = visibleWindow();
    controller->beginProgressSheet(QStringLiteral("Open"), QStringLiteral("x"), 0.3f, window.get(), nullptr);
    QPointer<QDialog> first = controller->window();
    // The sheet is destroyed together with its window, which nulls the QPointer.
    window.reset(); // destroys the sheet with its window
    EXPECT_FALSE(first);
    controller->endProgress();
    // The next begin builds a new panel. It shows 0.6 as 6000 and the new text "y".
    controller->beginProgressSheet(QStringLiteral("Again"), QStringLiteral("y"), 0.6f, nullptr, nullptr);
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_EQ(controller->progressBar()->value(), 6000);
    EXPECT_EQ(controller->progressTextField()->text(), QStringLiteral("y"));
    controller->endProgress();
}

} // namespace
