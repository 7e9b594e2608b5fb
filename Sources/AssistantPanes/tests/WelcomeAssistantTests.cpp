// The welcome and get-in-touch assistants in the real assistant window; the newsletter
// sign-up posts to a loopback form server without holding up the window.
#include "PaneTestSupport.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace panetest;

namespace {

// Unlike the feedback test's helper, this takes any root, so it can search a sheet dialog as well
// as a pane view. A null root gives null without a lookup, and a missing widget records a
// non-fatal failure.
template <typename T>
T* find(QWidget* root, const QString& name) {
    T* widget = root ? root->findChild<T*>(name) : nullptr;
    EXPECT_TRUE(widget) << "no " << name.toStdString();
    return widget;
}

} // namespace

// The first-launch assistant as the program loads it: it thanks the user, offers the ways to
// keep in touch, and ends with the getting-started movie; every step's plug-in is there.
TEST(WelcomeAssistant, ThanksTheUserThenOffersTheLinksThenTheMovie) {
    DXAssistantController controller;
    // The controller has loaded its plug-ins by the time it is built; any failures are printed one
    // per line.
    EXPECT_TRUE(controller.loadFailures().isEmpty()) << qPrintable(controller.loadFailures().join(u'\n'));
    ASSERT_TRUE(controller.loadAssistantWithID(QStringLiteral("com.draxo.FWTAppStoreWelcomeAssistant")));
    const QStringList expected = {QStringLiteral("com.draxo.DXAppStoreWelcomeAssistant.welcome"),
                                  QStringLiteral("com.draxo.DXAppStoreWelcomeAssistant.getInTouch"),
                                  QStringLiteral("com.draxo.FWTAssistantPanes.gettingStartedMovie")};
    QStringList order;
    // Walks the assistant's pane order by index, maps each place to a pane ID, and checks that
    // some plug-in supplies that pane.
    for (int index = 0; index < controller.assistantPaneOrder().size(); ++index) {
        const QString paneID = controller.assistantPaneIDForAssistantPaneAtIndex(index);
        EXPECT_TRUE(controller.paneWithID(paneID)) << "no plug-in gives the pane " << qPrintable(paneID);
        order << paneID;
    }
    // Stops here on a mismatch, because the steps below assume exactly these three panes in this
    // order.
    ASSERT_EQ(order, expected);

    // Each step: the pane shown, what it must show, and its picture.
    struct Step {
        // File name, under the test artifacts folder, for the window picture taken after the
        // check.
        QString screenshot;
        std::function<void(DXAssistantPane*)> check;
    };
    const QList<Step> steps = {
        {QStringLiteral("welcome.png"),
         [](DXAssistantPane* pane) {
             EXPECT_TRUE(find<QLabel>(pane->paneView(), QStringLiteral("thankYouMessage"))
                             ->text()
                             .startsWith(QStringLiteral("Thank you")));
             // The label must not still hold the raw placeholder, which shows its text was filled
             // in.
             EXPECT_FALSE(find<QLabel>(pane->paneView(), QStringLiteral("genericText"))
                              ->text()
                              .contains(QStringLiteral("%1$@")));
         }},
        {QStringLiteral("welcome-get-in-touch.png"),
         [](DXAssistantPane* pane) {
             EXPECT_TRUE(find<QPushButton>(pane->paneView(), QStringLiteral("subscribeToNewsletterButton")));
         }},
        {QStringLiteral("welcome-getting-started.png"),
         [](DXAssistantPane* pane) {
             // The picture once the movie shows its first frames.
             QDeadlineTimer limit(30000);
             // Pumps events for at most 30 seconds until three frames have been painted or the
             // pane reports a problem; the expectation then prints that problem.
             while (pane->property("framesShown").toInt() < 3 && pane->property("problem").toString().isEmpty()
                    && !limit.hasExpired()) {
                 QApplication::processEvents(QEventLoop::AllEvents, 50);
             }
             EXPECT_GE(pane->property("framesShown").toInt(), 3) << pane->property("problem").toString().toStdString();
         }},
    };
    // Filled in by the steps and checked only after showAssistant returns.
    QStringList shown;
    QStringList continueTitles;
    QList<std::function<void()>> actions;
    for (const Step& step : steps) {
        // The controller and the lists are captured by reference, which holds because
        // showAssistant blocks in this scope while the steps run; the Step is copied.
        actions << [&controller, &shown, &continueTitles, step] {
            DXAssistantPane* pane = controller.currentAssistantPane();
            ASSERT_TRUE(pane);
            shown << pane->paneID();
            step.check(pane);
            controller.assistantWindow()->grab().save(screenshotPath(step.screenshot));
            // Read before the click, so the last entry is the title the final pane shows.
            continueTitles << controller.continueButton()->text();
            controller.continueButton()->click();
        };
    }
    script(actions);
    // A failed step must not leave the modal window open.
    QTimer guard;
    // A step that fails an ASSERT returns without clicking Continue and leaves the window up.
    // After 60 seconds the guard records a failure and aborts the assistant, so showAssistant
    // returns.
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        ADD_FAILURE() << "the assistant was still open";
        controller.abortAssistant();
    });
    guard.start(60000);
    controller.showAssistant();
    // The assistant must have ended by now, whether through Finish or through the guard.
    EXPECT_FALSE(controller.isActive());
    EXPECT_EQ(shown, expected);
    // Two Continue titles, then Finish on the last pane.
    EXPECT_EQ(continueTitles,
              QStringList({QStringLiteral("Continue"), QStringLiteral("Continue"), QStringLiteral("Finish")}));
}

TEST(WelcomeAssistant, TheNewsletterSignUpIsCheckedAndPostedWithoutBlocking) {
    // Built before the controller so the form URL provider already points at the loopback server,
    // and destroyed after it.
    FormServer server;
    DXAssistantController controller;
    ASSERT_TRUE(controller.loadAssistantWithID(QStringLiteral("com.draxo.FWTAppStoreGetInTouchAssistant")));
    QDialog* sheet = nullptr;
    DXAssistantPane* pane = nullptr;
    // Set in the last step to whether the click returned while the pane had not yet marked the
    // newsletter sent and still showed its progress label.
    bool answeredAtOnce = true;
    script({[&] {
                pane = controller.currentAssistantPane();
                ASSERT_TRUE(pane);
                EXPECT_EQ(pane->paneID(), QStringLiteral("com.draxo.DXAppStoreWelcomeAssistant.getInTouch"));
                QPushButton* newsletter =
                    find<QPushButton>(pane->paneView(), QStringLiteral("subscribeToNewsletterButton"));
                EXPECT_LE(newsletter->width(), 194);
                controller.assistantWindow()->grab().save(screenshotPath(QStringLiteral("get-in-touch.png")));
                newsletter->click();
            },
            [&] {
                // The sign-up form is a QDialog child of the assistant window, opened by the
                // previous step's click.
                sheet = controller.assistantWindow()->findChild<QDialog*>(QStringLiteral("newsletterSheet"));
                ASSERT_TRUE(sheet && sheet->isVisible());
                // Cancelling sends nothing.
                find<QPushButton>(sheet, QStringLiteral("cancelButton"))->click();
                EXPECT_FALSE(sheet->isVisible());
                // Reopens the sheet for the next step. The cancel posted nothing, which the single
                // request counted at the end confirms.
                find<QPushButton>(pane->paneView(), QStringLiteral("subscribeToNewsletterButton"))->click();
            },
            [&] {
                ASSERT_TRUE(sheet->isVisible());
                // This first Subscribe, with every field empty, is refused.
                find<QPushButton>(sheet, QStringLiteral("subscribeButton"))->click();
                // An empty first name keeps the sheet open with the note.
                EXPECT_TRUE(sheet->isVisible());
                EXPECT_TRUE(pane->errorPopover());
                QTest::keyClicks(find<QLineEdit>(sheet, QStringLiteral("firstNameTextField")), QStringLiteral("Ada"));
                QTest::keyClicks(find<QLineEdit>(sheet, QStringLiteral("lastNameTextField")), QStringLiteral("King"));
                QTest::keyClicks(find<QLineEdit>(sheet, QStringLiteral("mailAddressTextField")),
                                 QStringLiteral("ada@example.com"));
                controller.assistantWindow()->grab().save(screenshotPath(QStringLiteral("newsletter-window.png")));
                sheet->grab().save(screenshotPath(QStringLiteral("newsletter-sheet.png")));
                find<QPushButton>(sheet, QStringLiteral("subscribeButton"))->click();
                // Control is back at once: the post runs on a worker.
                ASSERT_FALSE(sheet->isVisible())
                    << "note: "
                    << (pane->errorPopover() ? qobject_cast<QLabel*>(pane->errorPopover())->text().toStdString()
                                             : std::string("none"));
                // Taken right after the click: not yet sent, with the progress label visible,
                // means the click returned before the post finished.
                answeredAtOnce =
                    !pane->property("newsletterSent").toBool()
                    && find<QLabel>(pane->paneView(), QStringLiteral("newsletterSubscriptionProgress"))->isVisible();
                // Pumps events until the server has the post, then until the pane sets
                // newsletterSent after the reply.
                ASSERT_TRUE(server.waitForPosts(1));
                QDeadlineTimer limit(30000);
                while (!pane->property("newsletterSent").toBool() && !limit.hasExpired())
                    QApplication::processEvents(QEventLoop::AllEvents, 50);
                // Once the sign-up is done, the pane's subscribe button stays disabled.
                EXPECT_FALSE(
                    find<QPushButton>(pane->paneView(), QStringLiteral("subscribeToNewsletterButton"))->isEnabled());
                controller.assistantWindow()->grab().save(screenshotPath(QStringLiteral("newsletter-subscribed.png")));
                controller.continueButton()->click();
            }});
    // A failed step must not leave the modal window open.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        ADD_FAILURE() << "the assistant was still open";
        // A sheet left open is rejected before the assistant is aborted.
        if (sheet)
            sheet->reject();
        controller.abortAssistant();
    });
    guard.start(60000);
    controller.showAssistant();
    EXPECT_TRUE(answeredAtOnce);
    EXPECT_TRUE(pane && pane->property("newsletterSent").toBool());
    // Exactly one request arrived: the cancelled sheet and the refused empty Subscribe sent
    // nothing.
    ASSERT_EQ(server.server->requestCount(), 1);
    const QMap<QString, QString> fields = server.fields(0);
    EXPECT_EQ(fields.value(QStringLiteral("feedbacktype")), QStringLiteral("com.draxo.feedback.newsletterrequest"));
    EXPECT_EQ(fields.value(QStringLiteral("firstname")), QStringLiteral("Ada"));
    EXPECT_EQ(fields.value(QStringLiteral("lastname")), QStringLiteral("King"));
    EXPECT_EQ(fields.value(QStringLiteral("email")), QStringLiteral("ada@example.com"));
    // The sign-up posts the newsletter flag under this field name with the value "1".
    EXPECT_EQ(fields.value(QStringLiteral("subscriptToNewsletter")), QStringLiteral("1"));
}
