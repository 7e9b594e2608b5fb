/*
 * Tests the assistant framework from start to end: loading plug-in panes from a test bundle,
 * stepping through the modal assistant window, refusing to close it, making sessions by class
 * name, the chooser and its delegate, error notes on a pane, and the application's own assistant
 * list. A modal run is driven by queuing steps with script() before the blocking show call, so
 * each step checks and clicks while the window is up and the expectations after the call see the
 * finished state. The test panes record their lifecycle callbacks in a "calls" property, and the
 * tests compare these against exact sequences.
 */
#include "AssistantFixture.h"
#include "DXAssistantChooserController.h"
#include "DXAssistantController.h"
#include "DXFeedbackSession.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace assistanttest;

namespace {

// Reads the "calls" string list the test panes keep. A null pane gives an empty list, so a failed
// paneWithID lookup shows up as a mismatch instead of a crash.
QStringList calls(DXAssistantPane* pane) { return pane ? pane->property("calls").toStringList() : QStringList(); }

// Runs `steps` one after the other on later turns of the event loop while the modal
// assistant runs; each step may check and click.
void script(QList<std::function<void()>> steps) {
    // Recursion ends here. Each timer pops one step, runs it and only then queues the rest, so
    // step N+1 runs on a later event-loop turn after whatever step N set off.
    if (steps.isEmpty())
        return;
    // The lambda holds its own copy of the list and is mutable so takeFirst can consume that copy.
    QTimer::singleShot(0, [steps]() mutable {
        auto step = steps.takeFirst();
        step();
        script(steps);
    });
}

} // namespace

// The test bundle yields six working panes in this exact load order and four failures, reported in
// the order their bundles were met.
TEST(AssistantPlugins, LoadInOrderAndBrokenOnesAreSkippedWithALogLine) {
    AssistantResources resources;
    DXAssistantController controller(resources.bundle);
    QStringList ids;
    for (DXAssistantPane* pane : controller.loadedPanes())
        ids << pane->paneID();
    EXPECT_EQ(ids, (QStringList{QStringLiteral("alpha.one"), QStringLiteral("alpha.two"),
                                QStringLiteral("com.draxo.test.Beta"), QStringLiteral("com.draxo.test.Gamma"),
                                QStringLiteral("com.draxo.test.Delta"), QStringLiteral("com.draxo.test.Epsilon")}));
    const QStringList failures = controller.loadFailures();
    // On a count mismatch, every failure line is printed to show which bundle was unexpected.
    ASSERT_EQ(failures.size(), 4) << failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(failures[0].startsWith(QStringLiteral("Could not initialize bundle: "))
                && failures[0].contains(QStringLiteral("2b-Broken")));
    EXPECT_TRUE(failures[1].startsWith(QStringLiteral("Could not initialize bundle: "))
                && failures[1].contains(QStringLiteral("3b-Empty")));
    // This failure comes from a pane whose principal class was already taken by an earlier pane,
    // so the second one is skipped.
    EXPECT_TRUE(failures[2].contains(
        QStringLiteral("because its Principal Class was already used in another Assistant pane.")));
    EXPECT_TRUE(failures[3].contains(QStringLiteral("does not conform to the AssistantPane Protocol.")));

    // Each pane woke once, and reads its own plug-in's strings.
    for (DXAssistantPane* pane : controller.loadedPanes())
        EXPECT_EQ(calls(pane), QStringList{QStringLiteral("awake")});
    EXPECT_EQ(controller.paneWithID(QStringLiteral("alpha.two"))->paneTitle(), QStringLiteral("Alpha step, continued"));
    EXPECT_EQ(controller.paneWithID(QStringLiteral("com.draxo.test.Beta"))->paneName(), QStringLiteral("Question"));
    // Only these two assistant IDs are defined by the test bundle.
    EXPECT_EQ(controller.allAssistantIDs(),
              (QStringList{QStringLiteral("com.draxo.test.Welcome"), QStringLiteral("com.draxo.test.Feedback")}));
}

TEST(AssistantWindow, StepsThroughAnAssistantAndFinishes) {
    AssistantResources resources;
    DXAssistantController controller(resources.bundle);
    // Gradient stops run from 0.0 to 1.0: white over the top 15%, then shading through orange to
    // the bottom edge.
    controller.setBackgroundGradient({{0.0, Qt::white},
                                      {0.15, Qt::white},
                                      {0.65, QColor(254, 160, 0)},
                                      {0.98, QColor(233, 80, 0)},
                                      {1.0, QColor(241, 150, 6)}});
    ASSERT_TRUE(controller.loadAssistantWithID(QStringLiteral("com.draxo.test.Welcome")));
    // A failed load still records the requested ID, but the pane order from Welcome, four entries,
    // is left in place.
    EXPECT_FALSE(controller.loadAssistantWithID(QStringLiteral("com.draxo.test.Unknown")));
    EXPECT_EQ(controller.assistantID(), QStringLiteral("com.draxo.test.Unknown"));
    EXPECT_EQ(controller.assistantPaneOrder().size(), 4); // the previous order stays

    DXAssistantPane* first = controller.paneWithID(QStringLiteral("alpha.one"));
    DXAssistantPane* last = controller.paneWithID(QStringLiteral("com.draxo.test.Epsilon"));
    QStringList seen;
    // Four steps: check the first pane and continue, record the second pane's title and
    // screenshot, continue once more, then check that the last button reads Finish and click it to
    // end the run.
    script({[&] {
                EXPECT_TRUE(controller.isActive());
                EXPECT_EQ(controller.assistantWindow()->windowTitle(), QStringLiteral("Welcome to Framewright"));
                EXPECT_FALSE(controller.goBackButton()->isEnabled());
                controller.continueButton()->click();
            },
            [&] {
                seen << controller.assistantTitle()->text();
                controller.assistantWindow()->grab().save(screenshotPath(QStringLiteral("assistant-window.png")));
                // Steps not yet reached show "(later)" after their name in this list.
                EXPECT_EQ(controller.stepTitles(),
                          (QStringList{QStringLiteral("Welcome"), QStringLiteral("Question"),
                                       QStringLiteral("Details (later)"), QStringLiteral("Finish (later)")}));
                EXPECT_TRUE(controller.goBackButton()->isEnabled());
                controller.continueButton()->click();
            },
            [&] { controller.continueButton()->click(); },
            [&] {
                EXPECT_EQ(controller.continueButton()->text(), QStringLiteral("Finish"));
                controller.continueButton()->click();
            }});
    // Returns only after the Finish click closes the window.
    controller.showAssistant();
    EXPECT_FALSE(controller.isActive());
    EXPECT_EQ(seen, QStringList{QStringLiteral("Beta step")});
    // The first pane saw exactly one show, one will-next when leaving it, and one hide.
    EXPECT_EQ(calls(first),
              (QStringList{QStringLiteral("awake"), QStringLiteral("willShow"), QStringLiteral("didShow"),
                           QStringLiteral("willNext"), QStringLiteral("willHide"), QStringLiteral("didHide")}));
    // The last pane: will-perform but no did-perform, then it was hidden by the close.
    const QStringList lastCalls = calls(last);
    EXPECT_TRUE(lastCalls.contains(QStringLiteral("willNext")));
    EXPECT_EQ(lastCalls.count(QStringLiteral("didNext")), 1); // from arriving on it, none from leaving
    EXPECT_EQ(lastCalls.last(), QStringLiteral("didHide"));
    // Finishing the run leaves the controller with no session.
    EXPECT_FALSE(controller.session());
}

TEST(AssistantWindow, ClosingIsRefusedWhileALaterPaneForbidsIt) {
    AssistantResources resources;
    DXAssistantController controller(resources.bundle);
    bool terminated = false;
    // The handler only records that quitting was asked for, so the test can check that continuing
    // does not trigger it and quitting does.
    controller.setTerminateHandler([&] { terminated = true; });
    ASSERT_TRUE(controller.loadAssistantWithID(QStringLiteral("com.draxo.test.Feedback")));
    // The session is fed before the show call, so it is already in place when the Feedback panes
    // appear.
    controller.feedSession(std::make_shared<DXFeedbackSession>());
    // Steps: try to close and get refused, inspect the refusal sheet and continue, try to close
    // again, then quit from the sheet.
    script({[&] {
                EXPECT_FALSE(controller.canCloseWindow());
                controller.feedSession(nullptr); // ignored while it runs
                EXPECT_TRUE(controller.session());
                controller.assistantWindow()->close();
            },
            [&] {
                // The refused close shows a sheet whose label mentions contact data.
                ASSERT_TRUE(controller.cantCloseSheet());
                EXPECT_TRUE(controller.cantCloseSheet()->isVisible());
                controller.cantCloseSheet()->adjustSize();
                controller.assistantWindow()->grab().save(
                    screenshotPath(QStringLiteral("assistant-refuses-closing-window.png")));
                controller.cantCloseSheet()->grab().save(
                    screenshotPath(QStringLiteral("assistant-refuses-closing-sheet.png")));
                EXPECT_NE(
                    controller.cantCloseSheet()->findChild<QLabel*>()->text().indexOf(QStringLiteral("contact data")),
                    -1);
                // Continuing closes only the sheet, and the assistant window stays up for the next
                // step.
                controller.continueAssistantAndCloseSheet();
            },
            [&] {
                EXPECT_TRUE(controller.assistantWindow()->isVisible());
                EXPECT_FALSE(terminated);
                controller.assistantWindow()->close();
            },
            [&] { controller.quitAssistantAndCloseSheet(); }});
    controller.showAssistant();
    EXPECT_TRUE(terminated);
    EXPECT_FALSE(controller.isActive());
}

TEST(AssistantWindow, SessionsByClassNameTakeTheInitialDataOnce) {
    AssistantResources resources;
    DXAssistantController controller(resources.bundle);
    // The init data is taken by the first session made after this call only.
    controller.setSessionInitData({{QStringLiteral("feedbackType"), QStringLiteral("com.draxo.Feedback.IssueReport")}});
    auto first = controller.createAssistantSessionFromClassName(QStringLiteral("DXFeedbackSession"));
    auto second = controller.createAssistantSessionFromClassName(QStringLiteral("DXFeedbackSession"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->stringForKey(QStringLiteral("feedbackType")), QStringLiteral("com.draxo.Feedback.IssueReport"));
    // The second session made from the same class name starts with no values at all.
    EXPECT_EQ(second->count(), 0);
    // An unknown class name gives a null session.
    EXPECT_FALSE(controller.createAssistantSessionFromClassName(QStringLiteral("NoSuchSession")));
    EXPECT_FALSE(controller.session()); // not installed
}

namespace {

// Test delegate that always picks the Feedback assistant, records every pane ID it is asked about,
// and logs the will/did show events in order.
class ChooserDelegate : public DXAssistantChooserDelegate {
public:
    // The identifier out-parameter is written only when a pointer is given.
    std::optional<bool> shouldShowFeedbackAssistant(DXAssistantChooserController*, QString* identifier) override {
        if (identifier)
            *identifier = QStringLiteral("com.draxo.test.Feedback");
        return true;
    }
    std::optional<QString> updatedAssistantIDForAssistantPane(DXAssistantController*, const QString& paneID) override {
        asked << paneID;
        // No opinion: the chooser must decide on its own what follows this pane.
        return std::nullopt;
    }
    void willShowAssistantController(DXAssistantChooserController*, DXAssistantController*) override {
        events << QStringLiteral("will");
    }
    void didShowAssistantController(DXAssistantChooserController*, DXAssistantController*) override {
        events << QStringLiteral("did");
    }
    QStringList events;
    QStringList asked;
};

} // namespace

TEST(AssistantChooser, ShowsWhatItsDelegateChoosesAndRunsTheCompletionOnce) {
    AssistantResources resources;
    // The chooser makes each assistant controller through this factory, so every run gets a fresh
    // controller over the test bundle.
    DXAssistantChooserController chooser([&] { return std::make_unique<DXAssistantController>(resources.bundle); });
    EXPECT_FALSE(chooser.canShowFeedbackAssistant()); // no delegate
    EXPECT_TRUE(chooser.applicationShouldTerminate());
    ChooserDelegate delegate;
    chooser.setDelegate(&delegate);
    EXPECT_TRUE(chooser.canShowFeedbackAssistant());
    EXPECT_FALSE(chooser.canShowGettingStartedMovieAssistant());
    EXPECT_TRUE(chooser.applicationShouldTerminate()); // the delegate has no quit question

    chooser.setSessionInitData({{QStringLiteral("sendLogs"), true}});
    // An unknown identifier shows nothing and returns false.
    EXPECT_FALSE(chooser.showAssistantWithIdentifier(QStringLiteral("com.draxo.test.Unknown")));
    EXPECT_EQ(chooser.sessionInitData().size(), 1); // kept for the next call
    int completions = 0;
    // A single step: screenshot, then confirm that the chooser passed its init data on to the
    // controller.
    script({[&] {
        DXAssistantController* controller = chooser.assistantController();
        controller->assistantWindow()->grab().save(screenshotPath(QStringLiteral("assistant-chooser.png")));
        EXPECT_EQ(controller->assistantWindow()->windowTitle(), QStringLiteral("Feedback"));
        EXPECT_EQ(controller->sessionInitData().size(), 1);
        // The delegate has no opinion: the chooser answers nil, which ends the assistant.
        EXPECT_TRUE(controller->updateAssistant());
    }});
    chooser.setCompletionBlock([&] { ++completions; });
    chooser.showFeedbackAssistant(); // clears the block first, as every show action does
    // The block set just before the show call was cleared, so it never ran.
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(delegate.events, (QStringList{QStringLiteral("will"), QStringLiteral("did")}));
    // The delegate was asked for an updated assistant only once, for this pane.
    EXPECT_EQ(delegate.asked, QStringList{QStringLiteral("alpha.two")});

    // The second run is ended with closeAssistant, and the block set after this line runs exactly
    // once when it ends.
    script({[&] { chooser.assistantController()->closeAssistant(); }});
    chooser.setCompletionBlock([&] { ++completions; });
    EXPECT_TRUE(chooser.showAssistantWithIdentifier(QStringLiteral("com.draxo.test.Feedback")));
    EXPECT_EQ(completions, 1);
}

namespace {

// Pane with two line edits, used to aim error notes at one field or the other.
class FormPane : public DXAssistantPane {
public:
    // No bundle is passed; the pane is used on its own, outside any controller.
    FormPane() : DXAssistantPane(nullptr) {}
    QLineEdit* field = nullptr;
    QLineEdit* other = nullptr;

protected:
    // The field pointers are filled only when the view is built, so they stay null until
    // paneView() is first called. The layout parents both edits to the view, which is handed back
    // through the unique_ptr.
    std::unique_ptr<QWidget> makePaneView() override {
        auto view = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(view.get());
        field = new QLineEdit;
        other = new QLineEdit;
        layout->addWidget(field);
        layout->addWidget(other);
        view->resize(300, 120);
        return view;
    }
};

} // namespace

TEST(AssistantPaneErrors, TheNoteGoesWhenTheFieldIsEditedOrTheWindowMoves) {
    FormPane pane;
    QWidget* view = pane.paneView();
    ASSERT_TRUE(view);
    view->show();
    // The failure reason in the error's info map becomes the note's text.
    platform::Error error(
        DXFeedbackFormBadDataErrorDomain, 1001,
        {{platform::LocalizedFailureReasonErrorKey, QStringLiteral("You need to enter your first name.")}});
    pane.displayError(error, pane.field);
    ASSERT_TRUE(pane.errorPopover());
    EXPECT_TRUE(pane.errorPopover()->isVisible());
    // The note is a QLabel here, so its text can be read directly.
    EXPECT_EQ(static_cast<QLabel*>(pane.errorPopover())->text(), QStringLiteral("You need to enter your first name."));

    // A second note replaces the first.
    QPointer<QWidget> first = pane.errorPopover();
    pane.displayError(error, pane.other);
    EXPECT_NE(pane.errorPopover(), first.data());
    // The old note is either deleted, which nulls the QPointer, or at least hidden.
    EXPECT_TRUE(!first || !first->isVisible());

    // Typing in the field it points at dismisses it; typing elsewhere does not.
    pane.field->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // Since the second note, it points at `other`, so a key press in `field` leaves it standing.
    QApplication::sendEvent(pane.field, &press);
    EXPECT_TRUE(pane.errorPopover());
    QApplication::sendEvent(pane.other, &press);
    EXPECT_FALSE(pane.errorPopover());

    pane.displayError(error, pane.field);
    ASSERT_TRUE(pane.errorPopover());
    // Moving the view, once the move event is processed, takes the note down.
    view->move(view->pos() + QPoint(30, 30));
    QApplication::processEvents();
    EXPECT_FALSE(pane.errorPopover());

    // Hiding the pane dismisses it too.
    pane.displayError(error, pane.field);
    pane.willHideAssistantPane(nullptr);
    EXPECT_FALSE(pane.errorPopover());
}

TEST(AssistantList, HoldsTheAssistantsTheApplicationAsksFor) {
    // A default-built controller searches the application's own resources, not a test bundle.
    DXAssistantController controller; // the application's own resources
    // Pane folders are searched in this order: the main bundle's resources first, then
    // AssistantPanes next to the executable.
    EXPECT_EQ(controller.paneFolders(),
              (QStringList{platform::Bundle::mainBundle()->resourcePath(),
                           QCoreApplication::applicationDirPath() + QStringLiteral("/AssistantPanes")}));
    EXPECT_EQ(controller.allAssistantIDs(), (QStringList{QStringLiteral("com.draxo.FWTAppStoreWelcomeAssistant"),
                                                         QStringLiteral("com.draxo.FWTAppStoreGetInTouchAssistant"),
                                                         QStringLiteral("com.draxo.FWTGettingStartedMovieAssistant"),
                                                         QStringLiteral("com.draxo.fwtFeedbackAssistant")}));
    ASSERT_TRUE(controller.loadAssistantWithID(QStringLiteral("com.draxo.fwtFeedbackAssistant")));
    // Indexes follow the loaded Feedback assistant's pane order: the question pane first, then
    // contact.
    EXPECT_EQ(controller.assistantPaneIDForAssistantPaneAtIndex(0),
              QStringLiteral("com.draxo.DXFeedbackAssistant.question"));
    EXPECT_EQ(controller.assistantPaneIDForAssistantPaneAtIndex(1),
              QStringLiteral("com.draxo.DXFeedbackAssistant.contact"));
}
