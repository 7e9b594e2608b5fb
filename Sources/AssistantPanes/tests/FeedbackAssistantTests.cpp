// The feedback assistant in the real assistant window, posting to a loopback form server.
#include "PaneTestSupport.h"

#include "Application.h"
#include "DXFeedbackSession.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace panetest;

namespace {

// The first ID is what loadAssistantWithID loads. The two pane IDs are compared with the current
// pane's paneID() at the start of each step, which proves what page the window reached after each
// click.
const QString FeedbackAssistant = QStringLiteral("com.draxo.fwtFeedbackAssistant");
const QString QuestionPane = QStringLiteral("com.draxo.DXFeedbackAssistant.question");
const QString ContactPane = QStringLiteral("com.draxo.DXFeedbackAssistant.contact");

// The application delegate as the feedback pane asks it about the last session.
class CrashDelegate : public QObject {
    Q_OBJECT
public:
    // False by default, so the first test takes the issue-report path; the crash test sets it
    // before loading the assistant. Q_INVOKABLE lets the method be called by name through the
    // meta-object system on a delegate known only as a QObject.
    bool crashed = false;
    Q_INVOKABLE QVariant showCrashReportFeedback() const { return QVariant(crashed); }
};

// Searches only the current pane's view, so it must be called inside a step while that pane is
// shown. A missing widget records a non-fatal failure naming it, and the null result is still
// returned.
template <typename T>
T* in(DXAssistantController& controller, const QString& name) {
    T* widget = controller.currentAssistantPane()->paneView()->findChild<T*>(name);
    EXPECT_TRUE(widget) << "no " << name.toStdString();
    return widget;
}

// Focus comes first, then key clicks through QTest, so the text arrives as typed input and the
// widget's editing signals fire as they would for a user.
void type(QWidget* field, const QString& text) {
    field->setFocus();
    QTest::keyClicks(field, text);
}

// Members are built before SetUp. The FormServer constructor points the sessions' form URL at its
// loopback server; SetUp then installs the delegate and a fixed crash text, and TearDown clears
// both hooks so later tests see neither.
class FeedbackAssistantTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Application::setDelegate(&delegate);
        // A fixed text, so the crash test can look for "signal 11" in the shown items and in the
        // posted crash log, whatever the machine's own last session was.
        DXFeedbackSession::setCrashReportTextProvider(
            [] { return QStringLiteral("Framewright ended abnormally: signal 11 (Segmentation fault)."); });
    }
    void TearDown() override {
        platform::Application::setDelegate(nullptr);
        DXFeedbackSession::setCrashReportTextProvider({});
    }
    CrashDelegate delegate;
    FormServer server;
};

TEST_F(FeedbackAssistantTest, AnIssueReportArrivesWithWhatWasTypedAndTheLogsOptOutHolds) {
    DXAssistantController controller;
    ASSERT_TRUE(controller.paneWithID(QuestionPane) && controller.paneWithID(ContactPane))
        << controller.loadFailures().join('\n').toStdString();
    ASSERT_TRUE(controller.loadAssistantWithID(FeedbackAssistant));
    // The session is fed before showAssistant and presets the issue-report type, so the question
    // pane shows the issue questions.
    auto session = std::make_shared<DXFeedbackSession>();
    session->setFeedbackType(DXFeedbackSessionTypeIssueReport);
    controller.feedSession(session);
    QString errorShown;
    // Each lambda runs on a later turn of the modal loop that showAssistant starts: the questions,
    // an empty contact page that is refused, filling in and unticking the logs, Back, Continue,
    // and then the final send.
    script(
        {[&] {
             ASSERT_EQ(controller.currentAssistantPane()->paneID(), QuestionPane);
             EXPECT_EQ(controller.assistantWindow()->windowTitle(), QStringLiteral("Feedback"));
             type(in<QPlainTextEdit>(controller, QStringLiteral("actionPerformedTextView")),
                  QStringLiteral("Captured & exported"));
             type(in<QPlainTextEdit>(controller, QStringLiteral("whatHappendTextView")),
                  QStringLiteral("Export stopped at 50%"));
             type(in<QPlainTextEdit>(controller, QStringLiteral("expectedToHappenTextView")),
                  QStringLiteral("A finished movie"));
             // The radio buttons are told apart by their "value" property; the one holding
             // "Webcam" is the choice later expected as answer6.
             for (QRadioButton* b : controller.currentAssistantPane()->paneView()->findChildren<QRadioButton*>()) {
                 if (b->property("value") == QStringLiteral("Webcam"))
                     b->click();
             }
             type(in<QLineEdit>(controller, QStringLiteral("cameraModelTextView")), QStringLiteral("Cam 9000"));
             controller.assistantWindow()->grab().save(
                 screenshotPath(QStringLiteral("feedback-question-issue-report.png")));
             controller.continueButton()->click();
         },
         [&] {
             ASSERT_EQ(controller.currentAssistantPane()->paneID(), ContactPane);
             // Without a contact card the fields show, and they are checked.
             EXPECT_TRUE(in<QLineEdit>(controller, QStringLiteral("firstNameTextField"))->isVisible());
             // Continue with empty name fields must be refused, so the next step still finds the
             // contact pane, now with an error popover.
             controller.continueButton()->click();
         },
         [&] {
             ASSERT_EQ(controller.currentAssistantPane()->paneID(), ContactPane);
             ASSERT_TRUE(controller.currentAssistantPane()->errorPopover());
             // The popover is taken to be a QLabel. Its text is saved now and checked only after
             // showAssistant returns.
             errorShown = qobject_cast<QLabel*>(controller.currentAssistantPane()->errorPopover())->text();
             controller.assistantWindow()->grab().save(
                 screenshotPath(QStringLiteral("feedback-contact-missing-name.png")));
             type(in<QLineEdit>(controller, QStringLiteral("firstNameTextField")), QStringLiteral("Zoe"));
             type(in<QLineEdit>(controller, QStringLiteral("lastNameTextField")), QStringLiteral("O'Neil"));
             type(in<QLineEdit>(controller, QStringLiteral("mailAddressTextField")),
                  QStringLiteral("zoe+frames@example.com"));
             QCheckBox* logs = in<QCheckBox>(controller, QStringLiteral("sendLogsCheckBox"));
             EXPECT_TRUE(logs->isChecked()); // the issue report's default
             logs->click();
             // Unticking the box takes the logs out of the collected-items list at once, before
             // anything is sent.
             EXPECT_FALSE(in<QPlainTextEdit>(controller, QStringLiteral("collectedItems"))
                              ->toPlainText()
                              .contains(QStringLiteral("Log")));
             // Back and then Continue test that the contact page keeps its fields and the unticked
             // box across the round trip.
             controller.goBackButton()->click();
         },
         [&] {
             ASSERT_EQ(controller.currentAssistantPane()->paneID(), QuestionPane);
             controller.continueButton()->click();
         },
         [&] {
             ASSERT_EQ(controller.currentAssistantPane()->paneID(), ContactPane);
             // What was typed and chosen survived Back and Continue.
             EXPECT_EQ(in<QLineEdit>(controller, QStringLiteral("firstNameTextField"))->text(), QStringLiteral("Zoe"));
             EXPECT_EQ(in<QLineEdit>(controller, QStringLiteral("mailAddressTextField"))->text(),
                       QStringLiteral("zoe+frames@example.com"));
             EXPECT_FALSE(in<QCheckBox>(controller, QStringLiteral("sendLogsCheckBox"))->isChecked());
             controller.assistantWindow()->grab().save(screenshotPath(QStringLiteral("feedback-contact-filled.png")));
             // The last scripted click. It sends the report, and showAssistant below returns once
             // the window closes.
             controller.continueButton()->click();
         }});
    // Blocks in the window's modal loop; the scripted steps run inside it.
    controller.showAssistant();
    EXPECT_FALSE(errorShown.isEmpty());
    // The post may still be under way when the window closes, so events are pumped until the
    // server has one request.
    ASSERT_TRUE(server.waitForPosts(1));
    const QMap<QString, QString> fields = server.fields(0);
    EXPECT_EQ(fields.value(QStringLiteral("feedbacktype")), DXFeedbackSessionTypeIssueReport);
    // The three text views, the radio choice and the camera model arrive as answer3 to answer7, in
    // that order.
    EXPECT_EQ(fields.value(QStringLiteral("answer3")), QStringLiteral("Captured & exported"));
    EXPECT_EQ(fields.value(QStringLiteral("answer4")), QStringLiteral("Export stopped at 50%"));
    EXPECT_EQ(fields.value(QStringLiteral("answer5")), QStringLiteral("A finished movie"));
    EXPECT_EQ(fields.value(QStringLiteral("answer6")), QStringLiteral("Webcam"));
    EXPECT_EQ(fields.value(QStringLiteral("answer7")), QStringLiteral("Cam 9000"));
    EXPECT_EQ(fields.value(QStringLiteral("firstname")), QStringLiteral("Zoe"));
    EXPECT_EQ(fields.value(QStringLiteral("lastname")), QStringLiteral("O'Neil"));
    EXPECT_EQ(fields.value(QStringLiteral("email")), QStringLiteral("zoe+frames@example.com"));
    // The user said no to the logs.
    EXPECT_FALSE(fields.contains(QStringLiteral("dxlog")));
    EXPECT_FALSE(fields.contains(QStringLiteral("consolelog")));
    EXPECT_FALSE(fields.contains(QStringLiteral("crashlog")));
}

TEST_F(FeedbackAssistantTest, AfterACrashTheReportCarriesTheCrashText) {
    // Set before the controller loads the assistant, so the question pane finds a crashed last
    // session. No session is fed here, yet the posted type below is the crash report.
    delegate.crashed = true;
    DXAssistantController controller;
    ASSERT_TRUE(controller.loadAssistantWithID(FeedbackAssistant));
    script(
        {[&] {
             ASSERT_EQ(controller.currentAssistantPane()->paneID(), QuestionPane);
             // In crash mode the pane's title changes, and it asks for a single comment that is
             // posted as answer2.
             EXPECT_TRUE(controller.currentAssistantPane()->paneTitle().startsWith(QStringLiteral("Crash Report for")));
             type(in<QPlainTextEdit>(controller, QStringLiteral("commentTextView")),
                  QStringLiteral("Pressed capture twice"));
             controller.assistantWindow()->grab().save(screenshotPath(QStringLiteral("feedback-question-crash.png")));
             controller.continueButton()->click();
         },
         [&] {
             ASSERT_EQ(controller.currentAssistantPane()->paneID(), ContactPane);
             // A crash report may go without an address, but not with a wrong one.
             type(in<QLineEdit>(controller, QStringLiteral("mailAddressTextField")), QStringLiteral("not an address"));
             // A malformed address must be refused, so the next step still finds the contact pane.
             controller.continueButton()->click();
         },
         [&] {
             ASSERT_EQ(controller.currentAssistantPane()->paneID(), ContactPane);
             EXPECT_TRUE(controller.currentAssistantPane()->errorPopover());
             QLineEdit* mail = in<QLineEdit>(controller, QStringLiteral("mailAddressTextField"));
             // Select-all and Delete empty the field as a user would; an empty address is then
             // accepted for a crash report.
             mail->selectAll();
             QTest::keyClick(mail, Qt::Key_Delete);
             const QString shown = in<QPlainTextEdit>(controller, QStringLiteral("collectedItems"))->toPlainText();
             EXPECT_TRUE(shown.contains(QStringLiteral("signal 11"))) << shown.toStdString();
             controller.assistantWindow()->grab().save(screenshotPath(QStringLiteral("feedback-contact-crash.png")));
             controller.continueButton()->click();
         }});
    controller.showAssistant();
    ASSERT_TRUE(server.waitForPosts(1));
    const QMap<QString, QString> fields = server.fields(0);
    EXPECT_EQ(fields.value(QStringLiteral("feedbacktype")), DXFeedbackSessionTypeCrashReport);
    EXPECT_EQ(fields.value(QStringLiteral("answer2")), QStringLiteral("Pressed capture twice"));
    EXPECT_TRUE(fields.value(QStringLiteral("crashlog")).contains(QStringLiteral("signal 11")));
    // Passes when the email field is absent or empty.
    EXPECT_FALSE(fields.contains(QStringLiteral("email")) && !fields.value(QStringLiteral("email")).isEmpty());
}

} // namespace

#include "FeedbackAssistantTests.moc"
