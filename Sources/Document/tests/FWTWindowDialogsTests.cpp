// The document window's small dialogs, driven programmatically on the offscreen platform:
// none of them runs a nested modal loop, so the tests press their buttons and read the
// effects (captures asked of the capture-source controller, the panel's visibility).
#include "DocumentTestSupport.h"

#include "FWTCaptureFrameCountPanel.h"
#include "FWTDocumentWindowPlaceholders.h"
#include "FWTMovieDocumentWindowControllerActions.h"
#include "FWTSoundOffsetSheet.h"
#include "FWTTimeDisplayPanel.h"

#include "ActionChain.h"
#include "Application.h"
#include "DXLog.h"
#include "FWTMovieTrack.h"
#include "Sheet.h"
#include "UndoManager.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QTreeView>

using namespace fwdoc;

namespace {

// What the window asked of its capture sessions.
struct SessionRecord {
    int mode = -1;
    int type = -1;
    unsigned insertFrameCount = 0;
    bool started = false;
};

// Function-local static, so every RecordingSession in the process appends to this one list; SetUp
// clears it, which makes each test's counts start from zero.
std::vector<SessionRecord>& sessions() {
    static std::vector<SessionRecord> records;
    return records;
}

// Each setter writes into `record`, and startSession copies `record` into sessions() at that
// moment. A session that is created but never started leaves no entry, and any setting changed
// after the start is not seen.
class RecordingSession : public FWTCaptureSessionInterface {
public:
    // Fields left unset keep their defaults (-1, 0, false), so the expectations also show which
    // settings the window never made.
    void setCaptureMode(int mode) override { record.mode = mode; }
    void setCaptureType(int type) override { record.type = type; }
    void setInsertFrameCount(unsigned count) override { record.insertFrameCount = count; }
    void startSession() override {
        record.started = true;
        sessions().push_back(record);
    }
    SessionRecord record;
};

// Every call creates a new session and keeps ownership of it in m_sessions. The raw pointer handed
// to the window therefore stays valid for as long as this controller lives.
class RecordingCaptureSourceController : public FWTPlaceholderCaptureSourceController {
public:
    FWTCaptureSessionInterface* createManualSessionWithCurrentSettings() override {
        m_sessions.push_back(std::make_unique<RecordingSession>());
        return m_sessions.back().get();
    }
    std::vector<std::unique_ptr<RecordingSession>> m_sessions;
};

class WindowDialogs : public DocumentTest {
protected:
    // DocumentTest::SetUp runs first. The list is then cleared before the factory is installed, so
    // only windows opened after this point get a recording controller, and they start from an
    // empty record.
    void SetUp() override {
        DocumentTest::SetUp();
        sessions().clear();
        // The factory ignores the window controller it is given and builds a fresh recording
        // controller for each window that asks.
        FWTDocumentWindowParts::shared().captureSourceController = [](FWTMovieDocumentWindowController*) {
            return std::unique_ptr<FWTCaptureSourceControllerInterface>(
                std::make_unique<RecordingCaptureSourceController>());
        };
    }

    // The failure is reported as a non-fatal expectation and null is returned, so the calling test
    // decides whether to ASSERT and stop.
    FWTMovieDocumentWindowController* openWindow(const QString& name) {
        FWTMovieDocument* document = newProject(folder + QLatin1Char('/') + name);
        EXPECT_NE(document, nullptr);
        return document ? document->windowController() : nullptr;
    }
};

} // namespace

// The table fixes the parse: leading blanks are skipped, a sign is accepted, anything after the
// digits is ignored, empty text or text without digits gives 0, a fraction is cut off ("4.9" gives
// 4), and a number too large is expected to come back as 1LL << 40.
TEST(CaptureFrameCountPanel, ReadsTheFieldAsATextFieldsIntegerValue) {
    const struct {
        const char* text;
        long long value;
    } rows[] = {
        {"12", 12}, {"  7 frames", 7}, {"+3", 3},
        {"-4", -4}, {"0", 0},          {"", 0},
        {"abc", 0}, {"4.9", 4},        {"99999999999999999999", 1LL << 40},
    };
    // `row.text` is streamed after each check, so a failure names the input that broke.
    for (const auto& row : rows) {
        EXPECT_EQ(FWTCaptureFrameCountPanel::integerValue(QString::fromUtf8(row.text)), row.value) << row.text;
    }
    // Centring example: x = 100 + (800 − 200) / 2 = 400 and y = 50 + (600 − 100) / 2 = 300, so the
    // 200 × 100 frame sits in the middle of the 800 × 600 one.
    EXPECT_EQ(FWTCaptureFrameCountPanel::centredFrame(QRect(100, 50, 800, 600), QSize(200, 100)),
              QRect(400, 300, 200, 100));
}

TEST_F(WindowDialogs, FrameCountPanelCapturesOnlyAPositiveCount) {
    FWTMovieDocumentWindowController* wc = openWindow(QStringLiteral("framecount.mov"));
    ASSERT_NE(wc, nullptr);
    // The panel is made lazily, so none exists until it is first shown.
    EXPECT_EQ(wc->captureFrameCountPanel(), nullptr);

    // Reached through the action chain, as the menu item and the keypad's "*" reach it.
    ASSERT_TRUE(platform::ActionChain::invoke(wc, QStringLiteral("showCaptureFrameCountPanel:"), QVariant()));
    FWTCaptureFrameCountPanel* panel = wc->captureFrameCountPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    // Parented to the document window, not left as a free top-level window.
    EXPECT_EQ(panel->parentWidget(), wc->window());
    // Centred over the window.
    const QRect window = wc->window()->frameGeometry();
    const QRect frame = panel->frameGeometry();
    // A tolerance of one pixel absorbs the rounding when the difference between the two sizes is
    // odd.
    EXPECT_LE(std::abs(frame.center().x() - window.center().x()), 1);
    EXPECT_LE(std::abs(frame.center().y() - window.center().y()), 1);
    // The image is saved as an artifact for a person to look at; the test only checks that the
    // save succeeded.
    EXPECT_TRUE(panel->grab().save(platform::testing::artifactsDir(QStringLiteral("DocumentDialogs"))
                                   + QStringLiteral("/capture-frame-count-panel.png")));

    // 0, a negative number and text without digits keep the panel open and capture nothing.
    for (const char* text : {"0", "-3", "many"}) {
        // Each bad value is typed into the same open panel, so the panel has to stay up after
        // every failed confirm.
        panel->captureFrameCountTextField()->setText(QString::fromLatin1(text));
        panel->okButton()->click();
        EXPECT_TRUE(panel->isVisible()) << text;
        // Empty means no session was even started, because RecordingSession records itself only in
        // startSession.
        EXPECT_TRUE(sessions().empty()) << text;
    }

    // A positive count closes the panel and captures that many frames in one manual session.
    panel->captureFrameCountTextField()->setText(QStringLiteral("5"));
    panel->okButton()->click();
    EXPECT_FALSE(panel->isVisible());
    ASSERT_EQ(sessions().size(), 1u);
    // Mode 0 is the mode the keypad capture in the layout tests also produces.
    EXPECT_EQ(sessions()[0].mode, 0);
    EXPECT_EQ(sessions()[0].insertFrameCount, 5u);
    EXPECT_TRUE(sessions()[0].started);

    // Shown again it is the same panel; Return in the field confirms; Cancel captures nothing.
    wc->showCaptureFrameCountPanel(nullptr);
    EXPECT_EQ(wc->captureFrameCountPanel(), panel);
    EXPECT_TRUE(panel->isVisible());
    panel->captureFrameCountTextField()->setText(QStringLiteral("2"));
    // The signal is emitted directly, which stands for pressing Return in the field without
    // sending a key event.
    emit panel->captureFrameCountTextField()->returnPressed();
    EXPECT_FALSE(panel->isVisible());
    ASSERT_EQ(sessions().size(), 2u);
    EXPECT_EQ(sessions()[1].insertFrameCount, 2u);

    wc->showCaptureFrameCountPanel(nullptr);
    panel->captureFrameCountTextField()->setText(QStringLiteral("9"));
    // The field holds a valid count here, to show that Cancel ignores the field's value rather
    // than rejecting it.
    panel->cancelButton()->click();
    EXPECT_FALSE(panel->isVisible());
    // Still two: the cancelled "9" added no session.
    EXPECT_EQ(sessions().size(), 2u);
}

namespace {

// Stands in for the application delegate: records the preferences request.
class PreferencesDelegate : public QObject {
    Q_OBJECT
public:
    // Each entry is the request's sender converted from its QVariant; a variant that holds no
    // QObject gives a null entry.
    QObjectList helpersTabRequests;
public slots:
    // Declared as a slot so the application can reach it by name through the meta-object. The moc
    // include at the end of the file makes Q_OBJECT work in this .cpp.
    void openPreferenceWindowWithHelpersTab(const QVariant& sender) { helpersTabRequests << sender.value<QObject*>(); }
};

// Installs `delegate` as the application delegate for one scope.
struct DelegateScope {
    // The previous delegate is read before the new one is installed, and the destructor puts it
    // back. That happens even when an ASSERT returns early from the test.
    explicit DelegateScope(QObject* delegate) : previous(platform::Application::delegate()) {
        platform::Application::setDelegate(delegate);
    }
    ~DelegateScope() { platform::Application::setDelegate(previous); }
    QObject* previous;
};

// The same key is set and removed below; user defaults are shared between tests, so each test
// removes the key when it is done.
const QString GraphicsApplicationPathKey = QStringLiteral("Graphics Application Path");

} // namespace

TEST_F(WindowDialogs, GraphicsHelperAlertSendsToThePreferencesOnlyWhenAsked) {
    FWTMovieDocumentWindowController* wc = openWindow(QStringLiteral("helper.mov"));
    ASSERT_NE(wc, nullptr);
    addFrames(wc->theStopMotionMovie(), 2);
    PreferencesDelegate delegate;
    DelegateScope scope(&delegate);
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();

    // Unset, then a path naming nothing: the alert, whose first button opens the helpers tab
    // with the window controller as sender and whose Cancel does nothing.
    for (const QString& path : {QString(), QStringLiteral("/nonexistent/paint")}) {
        // An empty QString stands for "unset": the key is removed rather than stored as an empty
        // path.
        if (path.isEmpty()) {
            defaults.removeObjectForKey(GraphicsApplicationPathKey);
        } else {
            defaults.setObject(path, GraphicsApplicationPathKey);
        }
        // Cancel is answered first and the first button second, so the same setup shows both
        // outcomes.
        for (int answer : {platform::Alert::SecondButtonReturn, platform::Alert::FirstButtonReturn}) {
            // All three records are cleared on every pass, so each check sees only the effect of
            // this one invocation.
            alerts.clear();
            alertTexts.clear();
            delegate.helpersTabRequests.clear();
            // The answer the test support gives to the next alert, in place of a click.
            alertAnswer = answer;
            ASSERT_TRUE(platform::ActionChain::invoke(wc, QStringLiteral("openFrameWithGraphicsApp:"), QVariant()));
            flush();
            EXPECT_EQ(alerts, QStringList{QStringLiteral("GraphicsHelperNotConfigured")}) << path.toStdString();
            ASSERT_EQ(alertTexts.size(), 1);
            EXPECT_TRUE(alertTexts[0].contains(QStringLiteral("there is no application configured")));
            // The first button must pass the window controller itself as the sender; Cancel must
            // pass nothing.
            EXPECT_EQ(delegate.helpersTabRequests,
                      answer == platform::Alert::FirstButtonReturn ? QObjectList{wc} : QObjectList{})
                << path.toStdString() << " answer " << answer;
        }
    }
    // Removed again so later tests don't inherit the bogus path.
    defaults.removeObjectForKey(GraphicsApplicationPathKey);
}

TEST_F(WindowDialogs, GraphicsHelperOpensFramesAndACancelIsNoError) {
    FWTMovieDocumentWindowController* wc = openWindow(QStringLiteral("helper-open.mov"));
    ASSERT_NE(wc, nullptr);
    FWTMovie* movie = wc->theStopMotionMovie();
    PreferencesDelegate delegate;
    DelegateScope scope(&delegate);

    // A helper that records the file it was asked to open.
    const QString opened = folder + QStringLiteral("/opened.txt");
    // A shell script in the test folder stands in for the configured graphics application.
    const QString helper = folder + QStringLiteral("/paint-helper");
    {
        QFile script(helper);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script appends its first argument and a newline to the note file, so every launch
        // adds one line.
        script.write(QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(opened).toUtf8());
        script.close();
        // The user execute bit is added so the path can be run directly as a program.
        script.setPermissions(script.permissions() | QFileDevice::ExeUser);
    }
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setObject(helper, GraphicsApplicationPathKey);
    // With the path pointing at an existing executable, the helper has a name to show.
    ASSERT_FALSE(FWTDocumentWindowActions::graphicsApplicationDisplayName().isEmpty());

    // One displayed frame: written out and handed over, no alert.
    addFrames(movie, 12);
    // With no selection, the displayed frame is the one opened; frame 3 is why the name must end
    // in "_3.png" below.
    movie->deselect();
    movie->setFrameView(3);
    alerts.clear();
    wc->openFrameWithGraphicsApp(nullptr);
    flush();
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(delegate.helpersTabRequests.isEmpty());
    // The helper runs detached: wait for its note, bounded by the process, not by a clock.
    QProcess wait;
    // Polls up to 200 times at 0.05 s (about 10 s) for a non-empty note and exits 1 if none
    // appears. The 30 s waitForFinished only bounds the shell itself.
    wait.start(QStringLiteral("/bin/sh"),
               {QStringLiteral("-c"),
                QStringLiteral("for i in $(seq 200); do [ -s '%1' ] && exit 0; sleep 0.05; done; exit 1").arg(opened)});
    ASSERT_TRUE(wait.waitForFinished(30000));
    EXPECT_EQ(wait.exitCode(), 0) << "the helper was not started";
    QFile note(opened);
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    // trimmed() drops the newline that echo wrote after the path.
    const QString file = QString::fromUtf8(note.readAll()).trimmed();
    EXPECT_TRUE(file.endsWith(QStringLiteral("_3.png"))) << file.toStdString();
    // A width above zero shows the file written out is a readable image, not just a name.
    EXPECT_TRUE(QImage(file).width() > 0) << file.toStdString();

    // Eleven or more frames: the track asks first; declining is the user's choice, so no
    // error follows it.
    movie->setSelectionStart(1);
    movie->setSelectionEnd(12);
    // The second button declines that question.
    alertAnswer = platform::Alert::SecondButtonReturn;
    alerts.clear();
    alertTexts.clear();
    wc->openFrameWithGraphicsApp(nullptr);
    flush();
    // Whatever alerts do appear, none may report an unknown error; no alert at all also passes.
    for (const QString& text : alertTexts) {
        EXPECT_FALSE(text.contains(QStringLiteral("unknown error"), Qt::CaseInsensitive)) << text.toStdString();
    }
    defaults.removeObjectForKey(GraphicsApplicationPathKey);
}

TEST_F(WindowDialogs, TimeDisplayTogglesAndFollowsTheUnitAndTheFrame) {
    FWTMovieDocumentWindowController* wc = openWindow(QStringLiteral("timehud.mov"));
    ASSERT_NE(wc, nullptr);
    FWTMovie* movie = wc->theStopMotionMovie();
    addFrames(movie, 30);
    // The seconds unit is set first, so the title starts as "Time" and can be seen to switch.
    movie->setIsTimeUnitFrames(false);
    movie->setFrameView(1);

    ASSERT_TRUE(platform::ActionChain::invoke(wc, QStringLiteral("toggleTimeHUD:"), QVariant()));
    FWTTimeDisplayPanel* hud = wc->timeHUD();
    ASSERT_NE(hud, nullptr);
    EXPECT_TRUE(hud->isVisible());
    // The title is the unit's word followed by the document's file name in parentheses.
    EXPECT_EQ(wc->timeHUDTitle(), QStringLiteral("Time (timehud.mov)"));
    EXPECT_EQ(hud->windowTitle(), wc->timeHUDTitle());
    EXPECT_EQ(hud->timeLabel()->text(), wc->statusLineController()->displayTimeString());

    // The time follows the displayed frame; the title follows the unit while the panel shows.
    const QString before = hud->timeLabel()->text();
    movie->setFrameView(25);
    // Going from frame 1 to frame 25 changes the time shown in seconds, so the label has been
    // refreshed and is not stale text.
    EXPECT_NE(hud->timeLabel()->text(), before);
    EXPECT_EQ(hud->timeLabel()->text(), wc->statusLineController()->displayTimeString());
    // Switching the unit while the panel shows must retitle it at once, with no toggle needed.
    movie->setIsTimeUnitFrames(true);
    EXPECT_EQ(wc->timeHUDTitle(), QStringLiteral("Frames (timehud.mov)"));
    EXPECT_EQ(hud->windowTitle(), QStringLiteral("Frames (timehud.mov)"));
    EXPECT_EQ(hud->timeLabel()->text(), wc->statusLineController()->displayTimeString());
    // Lets pending events run so the grab shows the repainted label and title.
    QTest::qWait(0);
    EXPECT_TRUE(hud->grab().save(platform::testing::artifactsDir(QStringLiteral("DocumentDialogs"))
                                 + QStringLiteral("/time-display.png")));

    // Toggled again it goes; a third time it is back, the same panel.
    wc->toggleTimeHUD(nullptr);
    // Hidden, not destroyed: the next toggle brings back the same object.
    EXPECT_FALSE(hud->isVisible());
    wc->toggleTimeHUD(nullptr);
    EXPECT_EQ(wc->timeHUD(), hud);
    EXPECT_TRUE(hud->isVisible());
}

namespace {

// Function-local static list that fills only while recordWarning is installed.
QStringList& warnings() {
    static QStringList lines;
    return lines;
}

// Keeps only warnings; other message types are dropped and not passed on to the previous handler.
void recordWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg) {
        warnings() << message;
    }
}

// Frames as the sheet shows them: hours, minutes, seconds and frames at `rate`.
QString timeCode(long frame, long rate) {
    // Example at rate 25: frame 128 gives 128 / 25 = 5 s and 128 % 25 = 3 frames, so the text is
    // "00:00:05:03".
    return QString::asprintf("%02ld:%02ld:%02ld:%02ld", frame / rate / 3600, frame / rate / 60 % 60, frame / rate % 60,
                             frame % rate);
}

} // namespace

TEST_F(WindowDialogs, SoundOffsetSheetMovesTheSoundtrackByItsTimeCode) {
    FWTMovieDocumentWindowController* wc = openWindow(QStringLiteral("soundoffset.mov"));
    ASSERT_NE(wc, nullptr);
    FWTMovie* movie = wc->theStopMotionMovie();
    // The rate is cut to a whole number, and all expected time codes below use it.
    const long rate = long(movie->movieFrameRate());
    ASSERT_GT(rate, 0);
    FWTMovieTrack* sound = movie->createTrackForRole(FWTMovieTrack::SoundTrackRole, moviekit::MediaType::Sound, true);
    ASSERT_NE(sound, nullptr);
    // Offset of 2.5 s set before the sheet opens, so the sheet can show it.
    sound->setTrackOffset(2.5, true);
    platform::UndoManager* undo = wc->movieDocument()->undoManager();
    // Baseline used to tell whether a confirm added an undo point.
    const int undoPoints = undo->undoCount();

    // Opened as a sheet on the window, showing the offset as the time code of its frame.
    ASSERT_TRUE(platform::ActionChain::invoke(wc, QStringLiteral("moveSoundtrack:"), QVariant()));
    FWTSoundOffsetSheet* sheet = wc->moveSoundTrackDialog();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(platform::Sheet::isShowingSheet(sheet));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->parentWidget(), wc->window());
    // Expected text from the frame number: at rate 25, 25 × 2.5 = 62.5, cut to 62, gives
    // "00:00:02:12".
    EXPECT_EQ(sheet->soundTrackStartField()->text(), timeCode(long(float(rate) * 2.5f), rate));
    QTest::qWait(0);
    EXPECT_TRUE(sheet->grab().save(platform::testing::artifactsDir(QStringLiteral("DocumentDialogs"))
                                   + QStringLiteral("/sound-offset-sheet.png")));

    // OK without an edit closes it and changes nothing: no undo point.
    sheet->okButton()->click();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(platform::Sheet::isShowingSheet(sheet));
    // Confirming the unchanged value registers no undo step.
    EXPECT_EQ(undo->undoCount(), undoPoints);
    EXPECT_DOUBLE_EQ(sound->offset(), 2.5);

    // A text that is no time code keeps the sheet open and the offset as it was.
    wc->moveSoundtrack(nullptr);
    sheet->soundTrackStartField()->setText(QStringLiteral("two seconds"));
    warnings().clear();
    // The handler is installed only around the click and the previous one is put back straight
    // away, so no other warning is captured or lost.
    const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
    sheet->okButton()->click();
    qInstallMessageHandler(previous);
    // Exactly one warning, with this text.
    EXPECT_EQ(warnings(), QStringList{QStringLiteral("Cannot convert Sound-Track-Offset.")});
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(platform::Sheet::isShowingSheet(sheet));
    EXPECT_DOUBLE_EQ(sound->offset(), 2.5);

    // Cancel (and Escape) close it without a change.
    sheet->soundTrackStartField()->setText(timeCode(9 * rate, rate));
    // A valid new value is typed before Cancel, so the check shows that Cancel ignores it.
    sheet->cancelButton()->click();
    EXPECT_FALSE(sheet->isVisible());
    wc->moveSoundtrack(nullptr);
    sheet->soundTrackStartField()->setText(timeCode(9 * rate, rate));
    // Escape is sent to the field; the sheet must close as it does with Cancel.
    QTest::keyClick(sheet->soundTrackStartField(), Qt::Key_Escape);
    EXPECT_FALSE(platform::Sheet::isShowingSheet(sheet));
    EXPECT_DOUBLE_EQ(sound->offset(), 2.5);
    EXPECT_EQ(undo->undoCount(), undoPoints);

    // A new time code (confirmed with Return) moves the sound there, as one undoable step.
    wc->moveSoundtrack(nullptr);
    // Reopened, the sheet shows the unchanged 2.5 s again, proving the cancelled edits were not
    // applied.
    EXPECT_EQ(sheet->soundTrackStartField()->text(), timeCode(long(float(rate) * 2.5f), rate));
    // 5 s plus 3 frames; at rate 25 that is "00:00:05:03".
    sheet->soundTrackStartField()->setText(timeCode(5 * rate + 3, rate));
    QTest::keyClick(sheet->soundTrackStartField(), Qt::Key_Return);
    EXPECT_FALSE(platform::Sheet::isShowingSheet(sheet));
    // Expected 5 + 3 / rate seconds; the 1e-5 tolerance allows for float rounding through the
    // frame count.
    EXPECT_NEAR(sound->offset(), 5.0 + 3.0 / double(rate), 1e-5);
    // Exactly one more undo step for the move.
    EXPECT_EQ(undo->undoCount(), undoPoints + 1);
}

namespace {

// Records what the window's import controller was asked to import; answers `*succeeds`.
class RecordingImporter : public FWTImportControllerInterface {
public:
    // With no `succeeds` pointer, every import reports success.
    explicit RecordingImporter(QList<QStringList>* imports, const bool* succeeds = nullptr)
        : m_imports(imports), m_succeeds(succeeds) {}
    // Each call appends its whole path list as one entry and runs the completion at once, with the
    // value `*m_succeeds` holds at that moment.
    void importFiles(const QStringList& paths, std::function<void(bool)> completion) override {
        *m_imports << paths;
        if (completion) {
            completion(!m_succeeds || *m_succeeds);
        }
    }
    void setSupressImportErrors(bool) override {}

private:
    QList<QStringList>* m_imports;
    const bool* m_succeeds;
};

// Domain number whose level the log test sets; the import outcome is expected to be logged under
// it.
constexpr unsigned long MovieLogDomain = 7;

} // namespace

TEST_F(WindowDialogs, ImageImportPanelHandsTheChosenFilesToTheImporter) {
    QList<QStringList> imports;
    // The factory fills `imports`, a local of this test, so only windows opened during this test
    // write into it.
    FWTDocumentWindowParts::shared().importController = [&imports](FWTMovie*, QWidget*) {
        return std::unique_ptr<FWTImportControllerInterface>(std::make_unique<RecordingImporter>(&imports));
    };
    FWTMovieDocumentWindowController* wc = openWindow(QStringLiteral("import.mov"));
    ASSERT_NE(wc, nullptr);
    const QString pictures = folder + QStringLiteral("/pictures");
    ASSERT_TRUE(QDir().mkpath(pictures));
    // Written in reverse order; the check at the end sorts the chosen paths, so order does not
    // matter.
    for (const char* name : {"b.png", "a.png"}) {
        QImage picture(8, 6, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        ASSERT_TRUE(picture.save(pictures + QLatin1Char('/') + QString::fromLatin1(name)));
    }

    // A window-modal panel for several existing image files.
    ASSERT_TRUE(platform::ActionChain::invoke(wc, QStringLiteral("importImagesFromDisk:"), QVariant()));
    QFileDialog* panel = wc->imageImportPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    EXPECT_EQ(panel->parentWidget(), wc->window());
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Import Images from Disk"));
    EXPECT_EQ(panel->labelText(QFileDialog::Accept), QStringLiteral("Import"));
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptOpen);
    const QString filter = panel->nameFilters().join(QLatin1Char(' '));
    for (const char* pattern : {"*.png", "*.jpg", "*.tiff"}) {
        EXPECT_TRUE(filter.contains(QString::fromLatin1(pattern))) << pattern;
    }
    // Movie files are not offered by the filter.
    EXPECT_FALSE(filter.contains(QStringLiteral("*.mov")));
    // The prompt label is looked up by its object name "message".
    auto* message = panel->findChild<QLabel*>(QStringLiteral("message"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("Please choose the files you wish to import:"));
    // Asked again while it shows, the same panel stays.
    wc->importImagesFromDisk(nullptr);
    // A second request while the panel shows keeps the same panel and does not build a new one.
    EXPECT_EQ(wc->imageImportPanel(), panel);
    panel->setDirectory(pictures);
    // The folder is listed in the background: the picture shows it once it is there.
    auto* list = panel->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(list, nullptr);
    // Waits up to 5 s for both pictures to be listed before the grab, since the folder is read in
    // the background.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 2; }, 5000));
    EXPECT_TRUE(panel->grab().save(platform::testing::artifactsDir(QStringLiteral("DocumentDialogs"))
                                   + QStringLiteral("/image-import-panel.png")));

    // Cancel imports nothing.
    panel->reject();
    EXPECT_FALSE(panel->isVisible());
    // Rejecting the panel calls no importer.
    EXPECT_TRUE(imports.isEmpty());

    // Two files chosen: both go to the import controller.
    wc->importImagesFromDisk(nullptr);
    // Fetched again, since reopening may give a new panel.
    panel = wc->imageImportPanel();
    ASSERT_NE(panel, nullptr);
    panel->setDirectory(pictures);
    // The quoted, space-separated form selects both files at once.
    panel->selectFile(QStringLiteral("\"a.png\" \"b.png\""));
    // Chosen with the panel's Import button.
    auto* buttons = panel->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    ASSERT_NE(buttons->button(QDialogButtonBox::Open), nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Open)->text(), QStringLiteral("Import"));
    // Clicked through the panel's own Open button, which the panel labels "Import".
    buttons->button(QDialogButtonBox::Open)->click();
    EXPECT_FALSE(panel->isVisible());
    // One importFiles call carrying both files.
    ASSERT_EQ(imports.size(), 1);
    QStringList chosen = imports[0];
    chosen.sort();
    EXPECT_EQ(chosen, (QStringList{pictures + QStringLiteral("/a.png"), pictures + QStringLiteral("/b.png")}));
}

// The import's outcome goes to the log in the movie domain, from level 3 on.
TEST_F(WindowDialogs, ImageImportLogsItsOutcomeFromLevelThree) {
    // Read through a pointer on every import, so changing it between rows changes the outcome the
    // window sees.
    bool importSucceeds = true;
    QList<QStringList> imports;
    FWTDocumentWindowParts::shared().importController = [&](FWTMovie*, QWidget*) {
        return std::unique_ptr<FWTImportControllerInterface>(
            std::make_unique<RecordingImporter>(&imports, &importSucceeds));
    };
    FWTMovieDocumentWindowController* wc = openWindow(QStringLiteral("importlog.mov"));
    ASSERT_NE(wc, nullptr);
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::darkRed);
    ASSERT_TRUE(picture.save(folder + QStringLiteral("/one.png")));

    // The log's destination and the domain level are saved here and restored after the loop.
    const long destination = DXLogDestination();
    const long level = DXLogDomainLevel(MovieLogDomain);
    DXLogSetDestination(DXLogDestinationFile);
    ASSERT_TRUE(DXLogOpen(folder + QStringLiteral("/import.log")));
    const struct {
        long level;
        bool success;
        const char* line; // expected in the log, or null for none
    } rows[] = {{3, true, "Files imported success=YES"}, {3, false, "Files imported success=NO"}, {2, true, nullptr}};
    for (const auto& row : rows) {
        DXLogSetDomainLevel(MovieLogDomain, row.level);
        importSucceeds = row.success;
        // Counted before each row, so each row checks only its own increment and not earlier
        // lines.
        const qsizetype before = DXLogContent().count(QStringLiteral("Files imported success="));
        wc->importImagesFromDisk(nullptr);
        QFileDialog* panel = wc->imageImportPanel();
        ASSERT_NE(panel, nullptr);
        panel->setDirectory(folder);
        panel->selectFile(QStringLiteral("one.png"));
        panel->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
        const QString log = DXLogContent();
        // A level of 2 must add no line; a level of 3 adds one for success and one for failure
        // alike.
        EXPECT_EQ(log.count(QStringLiteral("Files imported success=")), before + (row.line ? 1 : 0)) << row.level;
        if (row.line) {
            // Checks that the newest line in the log is this row's line.
            EXPECT_TRUE(log.trimmed().endsWith(QString::fromLatin1(row.line))) << log.right(200).toStdString();
        }
    }
    // Closed, then the level and destination restored, so later tests log as before.
    DXLogClose();
    DXLogSetDomainLevel(MovieLogDomain, level);
    DXLogSetDestination(destination);
    // Three imports: the level-2 row still imported; the level only decides what is logged.
    EXPECT_EQ(imports.size(), 3);
}

#include "FWTWindowDialogsTests.moc"
