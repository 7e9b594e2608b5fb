// The screen-area source and its frame window under Xvfb: the geometry tables (the frame
// around the area, the largest area that fits, the minimum, the pop-up sizes, snapping and
// confinement), the area laid out for the movie, the document state, the window following
// the source on the GUI thread while the link thread notices a new movie size, the live
// picture flowing; and screenshots of the frame window and the screen options panel.
#include "FWTCaptureTestSupport.h"
#include "FWTScreenCaptureSource.h"
#include "FWTScreenCaptureSourceOptionsViewController.h"
#include "FWTScreenCaptureSourceWindowController.h"
#include "FWTWindowCaptureSourceController.h"

#include <QGuiApplication>
#include <QScreen>

using namespace capturetest;
using View = FWTScreenCaptureSourceWindowContentView;
using Controller = FWTScreenCaptureSourceWindowController;

TEST(FrameGeometry, BorderLargestAreaAndMinimum) {
    EXPECT_EQ(View::captureRectForBoundsRect(QRectF(100, 200, 682, 524)), QRectF(121, 224, 640, 480));
    EXPECT_EQ(View::boundsRectForCaptureRect(QRectF(121, 224, 640, 480)), QRectF(100, 200, 682, 524));
    // A 16:9 area inside a 1360 × 820 window: at most 1318 × 776, so 1318 × 741.
    EXPECT_EQ(View::captureRectWithMaximumBoundsSize(QSizeF(1360, 820), 16.0 / 9), QRectF(0, 0, 1318, 741));
    EXPECT_EQ(View::captureRectWithMaximumBoundsSize(QSizeF(500, 1000), 4.0 / 3), QRectF(0, 0, 458, 343));
    EXPECT_EQ(View::minimumCaptureRectForCaptureRect(QRectF(0, 0, 320, 240)), QRectF(0, 0, 250, 187));
    EXPECT_EQ(View::minimumCaptureRectForCaptureRect(QRectF(0, 0, 200, 100)), QRectF(0, 0, 200, 100));
    EXPECT_DOUBLE_EQ(View::boundsHeightForBoundsWidth(682, 4.0 / 3), 524);
    EXPECT_DOUBLE_EQ(View::boundsWidthForBoundsHeight(524, 4.0 / 3), 682);
}

TEST(FrameGeometry, PopUpSizesFitTheDisplayAndTheMinimum) {
    struct Case {
        QSizeF movie, display, input;
        QStringList titles;
        int selected;
    } cases[] = {
        {{640, 480}, {1440, 900}, {640, 480}, {"50% (320 × 240 pt)", "100% (640 × 480 pt)"}, 1},
        {{320, 240}, {1440, 900}, {300, 200}, {"100% (320 × 240 pt)", "200% (640 × 480 pt)"}, 1},
        // Nothing of 50 … 400 % fits: the display's own width (or height) is offered.
        {{4000, 3000}, {1440, 900}, {1200, 900}, {"30% (1200 × 900 pt)"}, 0},
    };
    for (const Case& c : cases) {
        int selected = -2;
        const QList<Controller::SizeItem> items = Controller::sizeItems(c.movie, c.display, c.input, &selected);
        QStringList titles;
        for (const auto& item : items)
            titles << QString(item.title).replace(QChar(0x2005), ' ').replace(QChar(0x2004), ' ');
        EXPECT_EQ(titles, c.titles) << c.movie.width();
        EXPECT_EQ(selected, c.selected) << c.movie.width();
    }
}

TEST(FrameGeometry, DraggingSnapsAndNeverLeavesTheScreen) {
    const QRectF screen(0, 0, 1440, 900);
    struct Case {
        QPointF to;
        bool control;
        QPointF expected;
    } cases[] = {
        {{100, 300}, false, {100, 300}}, // far from every edge
        {{-5, 300}, false, {-21, 300}},  // area 16 pt from the left: snaps onto it
        {{-5, 300}, true, {-5, 300}},    // Control: free
        {{-60, 300}, true, {-21, 300}},  // but never off the screen
        {{790, 390}, false, {779, 396}}, // the right and top edges snap
    };
    for (const Case& c : cases) {
        const QRectF frame(c.to, QSizeF(682, 524));
        EXPECT_EQ(FWTScreenCaptureSourceWindow::draggedFrame(frame, screen, c.control).topLeft(), c.expected)
            << c.to.x() << "," << c.to.y() << (c.control ? " control" : "");
    }
    EXPECT_TRUE(FWTScreenCaptureSourceWindow::isFrameAllowed(QRectF(-21, -24, 682, 524), screen));
    EXPECT_FALSE(FWTScreenCaptureSourceWindow::isFrameAllowed(QRectF(-22, -24, 682, 524), screen));
}

namespace {

struct ScreenWindow : ::testing::Test {
    ScreenWindow() {
        FWTWindowCaptureSourceController::install();
        FWTRegisterBuiltinCaptureSources(registry);
        FWTScreenCaptureSource::registerSourceClass(registry);
        movie.setUndoManager(&undo);
        path = artifacts() + "/screen-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".mov";
        QFile::remove(path);
        EXPECT_EQ(movie.createQTMovieWithSettings(preset(640, 480, 12), path, false), 0);
        host.movie = &movie;
        controller = std::make_unique<FWTCaptureSourceController>(&host, &registry, clock);
        screen =
            dynamic_cast<FWTScreenCaptureSource*>(controller->sourceForName(QStringLiteral("FWTScreenCaptureSource")));
    }
    ~ScreenWindow() override {
        controller->cleanup();
        controller.reset();
        movie.closeDocument();
    }
    ServiceRecorder services;
    FWTCaptureSourceRegistry registry;
    std::shared_ptr<FWTManualCaptureClock> clock = std::make_shared<FWTManualCaptureClock>();
    platform::UndoManager undo;
    FWTMovie movie;
    FakeHost host;
    QString path;
    std::unique_ptr<FWTCaptureSourceController> controller;
    FWTScreenCaptureSource* screen = nullptr;
};

} // namespace

TEST_F(ScreenWindow, TheAreaFollowsTheMovieAndFitsTheDisplay) {
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->sortOrder(), 500);
    EXPECT_EQ(screen->deviceNames(), QStringList{QStringLiteral("Screen")});
    EXPECT_EQ(screen->livePreviewState(), FWTLivePreviewStateOff);
    screen->setDisplayBounds(QRectF(0, 0, 1440, 900));
    screen->setObservedMovieViewSize(QSizeF(640, 480));
    screen->updateInputDimensionsOnlyOnMovieSizeChanged(true);
    EXPECT_EQ(screen->inputRect(), QRectF(30, 40, 640, 480));
    EXPECT_FLOAT_EQ(screen->zoomFactor(), 1.0f);

    // Too large for the display: the largest 16:9 area, centred, 65 points below the top.
    screen->setObservedMovieViewSize(QSizeF(1920, 1080));
    screen->updateInputDimensionsOnlyOnMovieSizeChanged(true);
    EXPECT_EQ(screen->inputRect(), QRectF(61, 94, 1318, 741));

    // The document keeps the zoom, display and origin; an origin off the display is ignored.
    QVariantMap state;
    screen->setZoomFactor(0);
    screen->saveToDocumentStateDict(state);
    EXPECT_FLOAT_EQ(state.value(QStringLiteral("ZoomFactor")).toFloat(), 1.0f);
    state[QStringLiteral("OriginX")] = 5000.0;
    state[QStringLiteral("ZoomFactor")] = 0.5f;
    const QPointF before = screen->inputRect().topLeft();
    screen->restoreFromDocumentStateDict(state);
    // Half of the document movie's displayed size; the origin stayed where it was.
    EXPECT_EQ(screen->inputRect().size(), QSizeF(320, 240));
    EXPECT_NEAR(screen->zoomFactor(), 0.5, 1e-6);
    EXPECT_EQ(screen->inputRect().x(), before.x());
}

TEST_F(ScreenWindow, WithoutAGrabberACaptureSaysWhy) {
    const QString why =
        QStringLiteral("Screen capture cannot work on this Wayland desktop: it offers no screen-cast portal.");
    FWTScreenCaptureSource::setGrabberFactory(
        [why](QString* error) -> std::unique_ptr<platform::capture::ScreenGrabber> {
            *error = why;
            return nullptr;
        });
    controller->selectDeviceWithName(QStringLiteral("Screen"), screen);
    platform::Error error;
    const bool said = platform::testing::spinUntil([&] {
        error = {};
        EXPECT_FALSE(screen->captureForObject(nullptr, &error));
        return error.userInfo().contains(platform::UnderlyingErrorKey);
    });
    FWTScreenCaptureSource::setGrabberFactory({});
    ASSERT_TRUE(said);
    EXPECT_EQ(error.code(), 1002);
    EXPECT_EQ(error.userInfo().value(platform::UnderlyingErrorKey).value<platform::Error>().localizedDescription(),
              why);
}

TEST_F(ScreenWindow, TheFrameMovesOnTheGuiThreadWhenTheLinkNoticesANewMovieSize) {
    controller->selectDeviceWithName(QStringLiteral("Screen"), screen);
    EXPECT_EQ(screen->livePreviewState(), FWTLivePreviewStateOn);
    EXPECT_TRUE(screen->isDisplayLinkRunning());
    auto* panel = dynamic_cast<FWTScreenCaptureSourceOptionsViewController*>(screen->sourceOptionsViewController());
    ASSERT_NE(panel, nullptr);
    QWidget* view = panel->view();
    view->resize(320, 40);
    view->show();
    panel->configureButton()->click();
    FWTScreenCaptureSourceWindowController* frame = screen->screenCaptureSourceWindowController();
    EXPECT_TRUE(frame->isWindowVisible());
    EXPECT_TRUE(panel->configureButton()->isChecked());
    ASSERT_TRUE(platform::testing::spinUntil([&] { return screen->readFrameCount() > 3; }, std::chrono::seconds(10)));

    // The movie's size changes; the link thread lays the area out again and the window
    // follows, placed from the main thread.
    const int placements = frame->windowPlacements();
    screen->setObservedMovieViewSize(QSizeF(480, 270));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return frame->windowPlacements() > placements; }));
    EXPECT_FALSE(frame->placedOffMainThread());
    EXPECT_EQ(screen->inputRect().size(), QSizeF(480, 270));
    const QRect s = FWTScreenCaptureSource::displayGeometry(screen->displayID());
    const QRectF area = screen->inputRect();
    EXPECT_EQ(frame->window()->geometry(),
              QRect(s.x() + int(area.x()) - 21, s.y() + int(s.height() - area.y() - area.height()) - 20, 522, 314));
    EXPECT_EQ(frame->screenCaptureSourceRect(), area);
    EXPECT_TRUE(frame->window()->titleField()->text().startsWith(QStringLiteral("Screen @ 100%")));

    // A capture takes the current area's picture (once the link has read one).
    ASSERT_TRUE(platform::testing::spinUntil([&] { return screen->actualVideoFrameImage().extent().width() == 480; }));
    controller->captureButtonPressed(nullptr);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return movie.frameCount() == 1; }));
    EXPECT_EQ(screen->unprocessedCaptureFrame().extent().width(), 480);
    EXPECT_TRUE(services.errors.empty());

    const QString dir = platform::testing::artifactsDir(QStringLiteral("capturesources"));
    QDir().mkpath(dir);
    EXPECT_TRUE(frame->window()->grab().save(dir + "/screen-frame-window.png"));
    EXPECT_TRUE(view->grab().save(dir + "/screen-options-panel.png"));
    panel->configureButton()->click();
    EXPECT_FALSE(frame->isWindowVisible());
    EXPECT_FALSE(panel->configureButton()->isChecked());
}
