// The questions the capture track asks through the document window while it writes frames
// out: Export Frames to Images with its folder chooser, and the alerts of Edit in the
// graphics helper and of a failed write, each answered both ways. The written pictures are
// read back by ffprobe and ffmpeg.
#include "DocumentTestSupport.h"

#include "ActionChain.h"
#include "FWTCaptureTrack.h"
#include "FWTMovieDocumentWindowControllerActions.h"

#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

using namespace fwdoc;

namespace {

// The user-defaults key that names the graphics helper program.
const QString GraphicsApplicationPathKey = QStringLiteral("Graphics Application Path");

// Runs a tool and gives its standard output; an absent tool fails the test.
QByteArray runTool(const QString& name, const QStringList& arguments) {
    // An empty path means the tool was not found: the test is marked failed and the caller gets
    // empty output.
    const QString tool = platform::testing::findTool(name);
    EXPECT_FALSE(tool.isEmpty()) << name.toStdString() << " is installed by scripts/install-deps";
    if (tool.isEmpty()) {
        return {};
    }
    QProcess process;
    process.start(tool, arguments);
    // The finish is checked here, unlike in ffprobeFrameCount; the wait is up to 60 seconds.
    EXPECT_TRUE(process.waitForFinished(60000));
    return process.readAllStandardOutput();
}

// "codec,width,height" of a picture file as ffprobe reads it.
QString probePicture(const QString& path) {
    // csv=p=0 prints the values without the section name, so a 64 × 48 PNG reads as "png,64,48".
    return QString::fromUtf8(runTool(QStringLiteral("ffprobe"),
                                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                      QStringLiteral("stream=codec_name,width,height"), QStringLiteral("-of"),
                                      QStringLiteral("csv=p=0"), path}))
        .trimmed();
}

// The colour of the picture's centre pixel as ffmpeg decodes it.
QColor centreColour(const QString& path, int width, int height) {
    // Decodes the whole picture to raw rgb24 on standard output: 3 bytes per pixel, row by row
    // from the top.
    const QByteArray rgb =
        runTool(QStringLiteral("ffmpeg"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-f"),
                 QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-")});
    // Byte offset of the centre pixel; for 64 × 48 it is (24 × 64 + 32) × 3 = 4704.
    const qsizetype at = (qsizetype(height / 2) * width + width / 2) * 3;
    // Output too short to hold that pixel gives an invalid colour, which fails the comparisons
    // that follow.
    if (rgb.size() < at + 3) {
        return {};
    }
    return QColor(uchar(rgb[at]), uchar(rgb[at + 1]), uchar(rgb[at + 2]));
}

// File names only, sorted by name, so lists compare in order.
QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

// Stubs both kinds of question the document window asks: alerts and the folder chooser.
class FrameExchange : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        // Records what each question showed and answers from `answers` (Cancel when they run out).
        platform::Alert::setResponder([this](platform::Alert& alert) {
            questions << alert.messageText();
            questionTexts << alert.informativeText();
            questionButtons = alert.buttonTitles();
            questionStyles << alert.alertStyle();
            if (answers.empty()) {
                return platform::Alert::SecondButtonReturn;
            }
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
        // The folder chooser stub notes the window it was shown for and "title / prompt", then
        // returns chosenFolder, where an empty string stands for a cancelled choice.
        FWTMovieDocumentWindowController::setFolderChooser(
            [this](QWidget* window, const QString& title, const QString& prompt) {
                chooserWindows << window;
                chooserTexts << title + QStringLiteral(" / ") + prompt;
                return chosenFolder;
            });
    }
    // Puts the chooser, the exchange folder and the helper path back before the base TearDown
    // closes the documents.
    void TearDown() override {
        FWTMovieDocumentWindowController::setFolderChooser({});
        FWTCaptureTrack::setExchangeFolderFunction({});
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(GraphicsApplicationPathKey);
        DocumentTest::TearDown();
    }

    // A project of `frames` frames (colour i × 10, 100, 200 − i × 5 for frame i + 1) with
    // frames first … last selected.
    FWTMovieDocumentWindowController* project(const QString& name, int frames, int first, int last) {
        // newProject's default size applies, so every project here is 64 × 48.
        FWTMovieDocument* document = newProject(folder + QLatin1Char('/') + name);
        if (!document) {
            return nullptr;
        }
        FWTMovieDocumentWindowController* wc = document->windowController();
        // Frame i + 1 of the movie has addFrames colour i: (10 × i, 100, 200 − 5 × i).
        addFrames(wc->theStopMotionMovie(), frames);
        wc->theStopMotionMovie()->setSelectionStart(first);
        wc->theStopMotionMovie()->setSelectionEnd(last);
        return wc;
    }

    // questionButtons is not cleared here, because each alert replaces it.
    void clearQuestions() {
        questions.clear();
        questionTexts.clear();
        questionStyles.clear();
    }

    // Answers are taken from the front, one per alert.
    std::deque<int> answers;
    QStringList questions;
    QStringList questionTexts;
    QStringList questionButtons;
    QList<platform::Alert::Style> questionStyles;
    QString chosenFolder;
    QList<QWidget*> chooserWindows;
    QStringList chooserTexts;
};

} // namespace

// Frames 2 to 4 are selected; frame f holds addFrames colour f − 1, so frame 3 should decode close
// to (20, 100, 190).
TEST_F(FrameExchange, ExportWritesTheSelectedFramesIntoTheChosenFolder) {
    FWTMovieDocumentWindowController* wc = project(QStringLiteral("Walk Cycle.mov"), 5, 2, 4);
    ASSERT_NE(wc, nullptr);
    chosenFolder = folder + QStringLiteral("/exported");
    ASSERT_TRUE(QDir().mkpath(chosenFolder));

    // Goes through the action chain by selector name, as a menu command would.
    ASSERT_TRUE(platform::ActionChain::invoke(wc, QStringLiteral("exportFramesToImages:"), QVariant()));
    EXPECT_EQ(chooserTexts, QStringList{QStringLiteral("Choose destination folder / Choose")});
    EXPECT_EQ(chooserWindows, QList<QWidget*>{wc->window()});
    EXPECT_TRUE(questions.isEmpty()) << questions.join(QLatin1Char(',')).toStdString();

    // Named after the document, numbered by frame; pictures of the movie's size and of the
    // frames' own colours, in order.
    EXPECT_EQ(filesIn(chosenFolder),
              (QStringList{QStringLiteral("Walk Cycle_2.png"), QStringLiteral("Walk Cycle_3.png"),
                           QStringLiteral("Walk Cycle_4.png")}));
    for (int frame = 2; frame <= 4; ++frame) {
        const QString path = chosenFolder + QStringLiteral("/Walk Cycle_%1.png").arg(frame);
        EXPECT_EQ(probePicture(path), QStringLiteral("png,64,48")) << frame;
        const QColor colour = centreColour(path, 64, 48);
        const QColor expected(10 * (frame - 1), 100, 200 - 5 * (frame - 1));
        // Each channel may differ by up to 3 from the colour written.
        EXPECT_LE(std::abs(colour.red() - expected.red()), 3) << frame;
        EXPECT_LE(std::abs(colour.green() - expected.green()), 3) << frame;
        EXPECT_LE(std::abs(colour.blue() - expected.blue()), 3) << frame;
    }
}

// An empty chosenFolder makes the chooser report a cancel; after that, no question is asked and
// nothing is written anywhere under the test folder.
TEST_F(FrameExchange, ACancelledChooserWritesNothing) {
    FWTMovieDocumentWindowController* wc = project(QStringLiteral("cancelled.mov"), 3, 1, 3);
    ASSERT_NE(wc, nullptr);
    const QStringList before = filesIn(folder);
    chosenFolder.clear();
    wc->exportFramesToImages(nullptr);
    EXPECT_EQ(chooserTexts.size(), 1);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(filesIn(folder), before);
    QDirIterator pictures(folder, {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
    // gtest streams the message only on failure, so next() runs only when a picture was found.
    EXPECT_FALSE(pictures.hasNext()) << pictures.next().toStdString();
}

// A frame that cannot be written asks whether to go on: Continue tries every other frame,
// Cancel stops at the first.
TEST_F(FrameExchange, AFailedWriteAsksWhetherToGoOn) {
    // The chosen folder does not exist, so every frame's write fails. Continue goes on to the next
    // frame and is asked about each of the 3 frames; Cancel stops after the first question.
    FWTMovieDocumentWindowController* wc = project(QStringLiteral("unwritable.mov"), 3, 1, 3);
    ASSERT_NE(wc, nullptr);
    chosenFolder = folder + QStringLiteral("/no/such/folder");
    const struct {
        int answer;
        int questionsAsked;
    } rows[] = {{platform::Alert::FirstButtonReturn, 3}, {platform::Alert::SecondButtonReturn, 1}};
    for (const auto& row : rows) {
        clearQuestions();
        answers.assign(3, row.answer);
        wc->exportFramesToImages(nullptr);
        EXPECT_EQ(questions.size(), row.questionsAsked) << row.answer;
        for (const QString& question : questions) {
            EXPECT_EQ(question, QStringLiteral("Could not save file."));
        }
        EXPECT_EQ(questionButtons, (QStringList{QStringLiteral("Continue"), QStringLiteral("Cancel")}));
        EXPECT_FALSE(questionStyles.contains(platform::Alert::Style::Informational));
        // A failed export does not create the missing folder.
        EXPECT_FALSE(QFileInfo::exists(chosenFolder));
    }
}

// Eleven frames or more for the graphics helper: the track asks first (informational);
// Cancel writes nothing, Continue hands every frame over.
TEST_F(FrameExchange, ManyFramesForTheHelperAskFirst) {
    // Frames 1 to 11 make 11 frames, which is enough for the track to ask first; the helper is a
    // script that exits 0 straight away.
    FWTMovieDocumentWindowController* wc = project(QStringLiteral("many.mov"), 12, 1, 11);
    ASSERT_NE(wc, nullptr);
    const QString helper = folder + QStringLiteral("/quiet-helper");
    {
        QFile script(helper);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexit 0\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeUser);
    }
    platform::UserDefaults::standardUserDefaults().setObject(helper, GraphicsApplicationPathKey);
    const QString exchange = folder + QStringLiteral("/exchange");
    // Frames handed to the helper are written into this folder, so they can be counted.
    FWTCaptureTrack::setExchangeFolderFunction([exchange] { return exchange; });

    const struct {
        int answer;
        int filesWritten;
    } rows[] = {{platform::Alert::SecondButtonReturn, 0}, {platform::Alert::FirstButtonReturn, 11}};
    for (const auto& row : rows) {
        clearQuestions();
        // The exchange folder is emptied before each row, so the count belongs to that row's
        // answer alone.
        QDir(exchange).removeRecursively();
        answers.assign(1, row.answer);
        wc->openFrameWithGraphicsApp(nullptr);
        flush();
        ASSERT_EQ(questions.size(), 1) << questions.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(questions[0], QStringLiteral("Will open many windows"));
        // The question names the count of frames and the helper's file name.
        EXPECT_TRUE(questionTexts[0].startsWith(QStringLiteral("This will open 11 document windows in quiet-helper.")))
            << questionTexts[0].toStdString();
        EXPECT_EQ(questionStyles[0], platform::Alert::Style::Informational);
        EXPECT_EQ(filesIn(exchange).size(), row.filesWritten) << row.answer;
    }
}

// A helper that cannot be started asks after each frame whether to go on.
TEST_F(FrameExchange, AHelperThatCannotOpenAFileAsksWhetherToGoOn) {
    // Frames 2 and 3 are selected; the helper file is left without execute permission, so it
    // cannot be started. Continue asks again for the second frame (2 questions), Cancel stops
    // after the first (1 question).
    FWTMovieDocumentWindowController* wc = project(QStringLiteral("notopened.mov"), 4, 2, 3);
    ASSERT_NE(wc, nullptr);
    // A file that exists but is no program.
    const QString helper = folder + QStringLiteral("/not-a-program");
    {
        QFile file(helper);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("just text\n");
    }
    platform::UserDefaults::standardUserDefaults().setObject(helper, GraphicsApplicationPathKey);
    FWTCaptureTrack::setExchangeFolderFunction([this] { return folder + QStringLiteral("/exchange-open"); });

    const struct {
        int answer;
        int questionsAsked;
    } rows[] = {{platform::Alert::FirstButtonReturn, 2}, {platform::Alert::SecondButtonReturn, 1}};
    for (const auto& row : rows) {
        clearQuestions();
        answers.assign(2, row.answer);
        wc->openFrameWithGraphicsApp(nullptr);
        flush();
        ASSERT_EQ(questions.size(), row.questionsAsked) << row.answer;
        for (int i = 0; i < questions.size(); ++i) {
            EXPECT_EQ(questions[i], QStringLiteral("Could not open file"));
            EXPECT_TRUE(questionTexts[i].contains(QStringLiteral("not-a-program could not open the file")))
                << questionTexts[i].toStdString();
            EXPECT_EQ(questionStyles[i], platform::Alert::Style::Warning);
        }
    }
}

// Without a responder the question is a sheet on the document window: only that window is
// blocked, and the call returns the index of the button the user pressed.
TEST_F(FrameExchange, QuestionsAreSheetsOnTheDocumentWindow) {
    // The responder is removed, so a real message box appears. The zero-delay timer fires inside
    // the alert's own event loop, finds the visible box on the window, checks that it is
    // window-modal with the expected texts, and clicks a button by its title; the call returns
    // that button's index, 0 for Continue and 1 for Cancel.
    FWTMovieDocumentWindowController* wc = project(QStringLiteral("sheet.mov"), 1, 0, 0);
    ASSERT_NE(wc, nullptr);
    platform::Alert::setResponder({});
    for (int pressed : {0, 1}) {
        bool sawSheet = false;
        QTimer::singleShot(0, wc, [&] {
            for (QMessageBox* box : wc->window()->findChildren<QMessageBox*>()) {
                if (!box->isVisible()) {
                    continue;
                }
                sawSheet = box->windowModality() == Qt::WindowModal
                           && box->text() == QStringLiteral("Could not save file.")
                           && box->informativeText() == QStringLiteral("Go on?");
                const QString title = pressed == 0 ? QStringLiteral("Continue") : QStringLiteral("Cancel");
                for (QAbstractButton* button : box->buttons()) {
                    if (button->text() == title) {
                        button->click();
                    }
                }
            }
        });
        const int answer = wc->runExchangeAlert(QStringLiteral("Could not save file."), QStringLiteral("Go on?"),
                                                {QStringLiteral("Continue"), QStringLiteral("Cancel")}, false);
        EXPECT_TRUE(sawSheet);
        EXPECT_EQ(answer, pressed);
    }
}

// The default folder chooser is a sheet on the window that chooses folders only.
TEST_F(FrameExchange, TheFolderPanelChoosesOneFolderAsASheet) {
    // makeFolderPanel is checked on its own first, with no parent: a directory-only dialog that
    // allows new folders and uses the given title and accept label.
    FWTMovieDocumentWindowController* wc = project(QStringLiteral("panel.mov"), 1, 0, 0);
    ASSERT_NE(wc, nullptr);
    std::unique_ptr<QFileDialog> panel(
        FWTMovieDocumentWindowController::makeFolderPanel(nullptr, QStringLiteral("Pick"), QStringLiteral("Take")));
    EXPECT_EQ(panel->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(panel->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_FALSE(panel->testOption(QFileDialog::ReadOnly)) << "new folders are allowed";
    EXPECT_EQ(panel->labelText(QFileDialog::Accept), QStringLiteral("Take"));
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Pick"));

    // Clearing the chooser puts back the default panel, which the timer finds as a window-modal
    // child of the document window. It either opens the target folder or rejects the dialog, and a
    // reject gives an empty path.
    FWTMovieDocumentWindowController::setFolderChooser({});
    const QString target = folder + QStringLiteral("/target");
    ASSERT_TRUE(QDir().mkpath(target));
    for (bool accept : {false, true}) {
        bool sawSheet = false;
        QTimer::singleShot(0, wc, [&] {
            for (QFileDialog* shown : wc->window()->findChildren<QFileDialog*>()) {
                if (!shown->isVisible()) {
                    continue;
                }
                sawSheet = shown->windowModality() == Qt::WindowModal;
                if (accept) {
                    shown->setDirectory(folder);
                    shown->selectFile(target);
                    shown->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
                } else {
                    shown->reject();
                }
            }
        });
        const QString chosen = wc->chooseFolder(QStringLiteral("Choose destination folder"), QStringLiteral("Choose"));
        EXPECT_TRUE(sawSheet);
        // Canonical paths are compared, because the panel may report the folder by another form of
        // the same path; an empty path stays empty.
        EXPECT_EQ(QFileInfo(chosen).canonicalFilePath(), accept ? QFileInfo(target).canonicalFilePath() : QString());
    }
}
