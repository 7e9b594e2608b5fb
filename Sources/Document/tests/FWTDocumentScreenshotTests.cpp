// Pictures of the document window under the shared Xvfb, kept as test artifacts: a
// 20-frame project with each sidebar tab, the new-document sheet, and the whole window at
// device pixel ratio 2 (run with QT_SCALE_FACTOR=2). Each picture is the window's own
// rendering, not the screen.
#include "DocumentTestSupport.h"

#include "FWTSidebarController.h"
#include "FWTSidebarRecordingSourceController.h"
#include "FWTSidebarSection.h"

#include <QImage>
#include <QPixmap>

using namespace fwdoc;

namespace {

// Saves pictures of widgets and checks that each one is not blank.
class DocumentWindowPictures : public DocumentTest {
protected:
    // grab() renders the widget itself rather than the screen; the picture is written into the
    // Document artifacts folder under `name`.
    void save(QWidget* widget, const QString& name) {
        const QPixmap picture = widget->grab();
        ASSERT_FALSE(picture.isNull());
        const QString path = platform::testing::artifactsDir(QStringLiteral("Document")) + "/" + name;
        ASSERT_TRUE(picture.save(path)) << path.toStdString();
        // Not blank: the window draws more than one colour.
        const QImage image = picture.toImage();
        QSet<QRgb> colours;
        // Samples every seventh pixel in both directions and stops as soon as eight distinct
        // colours are found, so a picture of only a few flat colours fails the check below.
        for (int y = 0; y < image.height() && colours.size() < 8; y += 7) {
            for (int x = 0; x < image.width() && colours.size() < 8; x += 7) {
                colours.insert(image.pixel(x, y));
            }
        }
        EXPECT_GE(colours.size(), 8) << name.toStdString();
    }
};

// A 640 × 480 project of 20 frames with frames 3 to 7 selected; the status line counts the
// selection as 7 − 3 + 1 = 5.
TEST_F(DocumentWindowPictures, ATwentyFrameProjectWithEachSidebarTab) {
    FWTMovieDocument* document = newProject(folder + "/Pictures.mov", 640, 480);
    ASSERT_NE(document, nullptr);
    addFrames(document->theStopMotionMovie(), 20);
    document->theStopMotionMovie()->setSelectionStart(3);
    document->theStopMotionMovie()->setSelectionEnd(7);
    FWTMovieDocumentWindowController* wc = document->windowController();
    wc->window()->resize(1180, 760);
    wc->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wc->window()));
    flush();
    EXPECT_EQ(wc->statusLineLabel()->text(),
              QStringLiteral("5 Frames (3 - 7) selected - 20 Frames total (Duration: 00:01:08)"));
    // The picture names follow the sidebar panel order: 0 recording, 1 view, 2 compositing.
    const char* names[] = {"window-recording-tab.png", "window-view-tab.png", "window-compositing-tab.png"};
    for (int panel = 0; panel < 3; ++panel) {
        // setPanel is called only when the wanted tab is not already showing.
        if (wc->sidebarController()->panel() != panel) {
            wc->sidebarController()->setPanel(panel);
        }
        // The tab switch animation is stopped and the queue is flushed, so the grab shows the
        // finished tab.
        wc->sidebarController()->tabView()->stopAnimation();
        flush();
        save(wc->window(), QString::fromLatin1(names[panel]));
    }
}

// An untitled document opened with display shows its new-document sheet; the picture is taken once
// the sheet is exposed.
TEST_F(DocumentWindowPictures, TheNewDocumentSheet) {
    platform::Error error;
    auto* document = qobject_cast<FWTMovieDocument*>(
        platform::DocumentController::sharedDocumentController().openUntitledDocumentAndDisplay(true, &error));
    ASSERT_NE(document, nullptr);
    FWTNewDocumentSavePanel* panel = document->windowController()->newDocumentPanelController()->savePanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    flush();
    save(panel, QStringLiteral("new-document-sheet.png"));
}

// Disabled in the plain run: FWDocumentScaledWindow runs it with the scale factor set.
TEST(DocumentWindowScaled, DISABLED_TheWindowScalesWithTheDevicePixelRatio) {
    // Only meaningful under a scale factor of 2; a plain run stops here.
    ASSERT_EQ(qEnvironmentVariable("QT_SCALE_FACTOR"), QStringLiteral("2"));
    // A plain TEST does its own version of DocumentTest's SetUp, and makes the document on the
    // stack without the new-document sheet.
    FWTDocumentWindowParts::resetToPlaceholders();
    platform::DocumentController::sharedDocumentController().resetForTesting();
    FWTMovieDocument::registerDocumentType();
    const QString folder = platform::testing::artifactsDir(QStringLiteral("Document")) + "/scaled";
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    FWTMovieDocument document;
    document.makeWindowControllers();
    FWTMovie* movie = document.theStopMotionMovie();
    // Creates a 1920 × 1080 movie file from a preset and points the document at it before the
    // window controller sets the document up.
    ASSERT_EQ(movie->createQTMovieWithSettings(preset(1920, 1080), folder + "/Scaled.mov", false), 0);
    document.setDocumentURL(QUrl::fromLocalFile(folder + "/Scaled.mov"));
    FWTMovieDocumentWindowController* wc = document.windowController();
    wc->setupDocument();
    QWidget* window = wc->window();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_DOUBLE_EQ(window->devicePixelRatioF(), 2.0);

    // A full-HD movie shows pixel for pixel: 960 × 540 points of compositor.
    const QRect fitted = wc->windowFrameToFitMovie();
    // The window's parts outside the compositor are the window size minus the compositor scroll
    // view size. At device pixel ratio 2 a 1920 × 1080 movie needs 960 × 540 points, so a 300 ×
    // 200 surround fits in 1260 × 740, capped by the screen's available area.
    const QSize around = window->size() - wc->compositorScrollView()->size();
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_EQ(fitted.width(), std::min(around.width() + 960, screen.width()));
    EXPECT_EQ(fitted.height(), std::min(around.height() + 540, screen.height()));

    const QPixmap picture = window->grab();
    EXPECT_EQ(picture.devicePixelRatio(), 2.0);
    // At device pixel ratio 2 the grab has twice as many pixels across as the window has points.
    EXPECT_EQ(picture.width(), window->width() * 2) << "drawn at the screen's pixel density";
    ASSERT_TRUE(picture.save(platform::testing::artifactsDir(QStringLiteral("Document")) + "/window-scale-2.png"));
    // Leaves the stack document with no unsaved changes when it is destroyed at the end of the
    // scope.
    document.updateChangeCount(platform::Document::ChangeType::Cleared);
}

} // namespace
