// The settings window and the default options panel under Xvfb: titles that follow the
// device, the preview attached only while the window shows, the late "closed"
// announcement, the configure button following the window, the mismatch badges; and
// screenshots of the window with a live test picture and of the panel with its badge.
#include "FWTCaptureSourceSettingsWindowController.h"
#include "FWTCaptureSourcesInstaller.h"
#include "FWTCaptureTestSupport.h"
#include "FWTSourceOptionsViewController.h"
#include "FWTVideoCaptureSource.h"
#include "FWTWindowCaptureSourceController.h"

#include "KeyPathObserver.h"
#include "VideoDeviceCatalog.h"

#include <QTemporaryDir>

using namespace capturetest;
using platform::capture::VideoDeviceCatalog;

namespace {

// A source whose native resolution the test sets.
class SizedSource : public FWTCIImageCaptureSource {
public:
    QString name() const override { return QStringLiteral("SizedSource"); }
    QStringList deviceNames() const override { return {QStringLiteral("Sized")}; }
    void setResolution(QSizeF size) { setDeviceApertures(size, size, size); }
};

void save(QWidget* widget, const QString& name) {
    const QString dir = platform::testing::artifactsDir(QStringLiteral("capturesources"));
    QDir().mkpath(dir);
    EXPECT_TRUE(widget->grab().save(dir + "/" + name));
}

struct PanelWindow : ::testing::Test {
    PanelWindow() {
        FWTWindowCaptureSourceController::install(); // the compositor's preview textures
        catalog.addTestDevice(
            VideoDeviceCatalog::standardTestDevice(QStringLiteral("Test Video Device"), 640, 480, 30));
        FWTRegisterBuiltinCaptureSources(registry);
        registry.registerSourceClassWithName(QStringLiteral("FWTVideoCaptureSource"),
                                             [this](FWTCaptureSourceDelegate* d) {
                                                 std::vector<std::unique_ptr<FWTCaptureSource>> list;
                                                 auto source = std::make_unique<FWTVideoCaptureSource>(&catalog);
                                                 source->setCaptureDelegate(d);
                                                 list.push_back(std::move(source));
                                                 return list;
                                             });
        FWTCaptureSource::setPanelFactories(
            [](FWTCaptureSource* s) -> std::unique_ptr<FWTCaptureSourcePanel> {
                return FWTCaptureSourceSettingsWindowController::create(s);
            },
            &FWTDefaultSourceOptionsViewController::create);
        movie.setUndoManager(&undo);
        path = artifacts() + "/panels-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".mov";
        QFile::remove(path);
        EXPECT_EQ(movie.createQTMovieWithSettings(preset(640, 480, 12), path, false), 0);
        host.movie = &movie;
        controller = std::make_unique<FWTCaptureSourceController>(&host, &registry, clock);
        video =
            dynamic_cast<FWTVideoCaptureSource*>(controller->sourceForName(QStringLiteral("FWTVideoCaptureSource")));
    }
    ~PanelWindow() override {
        controller->cleanup();
        controller.reset();
        movie.closeDocument();
        FWTCaptureSource::setPanelFactories({}, {});
    }

    QTemporaryDir root;
    VideoDeviceCatalog catalog{root.filePath(QStringLiteral("dev")), root.filePath(QStringLiteral("sys"))};
    ServiceRecorder services;
    FWTCaptureSourceRegistry registry;
    std::shared_ptr<FWTManualCaptureClock> clock = std::make_shared<FWTManualCaptureClock>();
    platform::UndoManager undo;
    FWTMovie movie;
    FakeHost host;
    QString path;
    std::unique_ptr<FWTCaptureSourceController> controller;
    FWTVideoCaptureSource* video = nullptr;
};

} // namespace

TEST_F(PanelWindow, TheSettingsWindowFollowsTheDeviceAndHoldsThePreviewOnlyWhileShown) {
    EXPECT_EQ(FWTCaptureSourceSettingsWindowController::create(nullptr), nullptr);
    ASSERT_TRUE(video->hasSettingsPanel());
    video->openSettingsPanel(nullptr);
    auto* settings =
        dynamic_cast<FWTCaptureSourceSettingsWindowController*>(video->captureSourceSettingsWindowController());
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isWindowVisible());
    EXPECT_EQ(settings->window()->windowTitle(), QStringLiteral("Live Preview"));

    controller->selectDeviceWithName(QStringLiteral("Test Video Device"), video);
    EXPECT_EQ(settings->window()->windowTitle(), QStringLiteral("Test Video Device"));
    ASSERT_NE(settings->cameraView()->texture(), nullptr);
    ASSERT_TRUE(
        platform::testing::spinUntil([&] { return video->deliveredFrameCount() > 10; }, std::chrono::seconds(10)));
    platform::testing::spinUntil([&] { return settings->cameraView()->redrawRequests() > 3; });
    save(settings->window(), "settings-window.png");

    // Closing lets the preview go at once; the closed state is announced 0.1 s later.
    bool announcedClosed = false;
    platform::Observation watch =
        platform::observe(settings, QStringLiteral("isWindowVisible"), platform::ObservingOption::New,
                          [&](const QVariant&, const QVariant& v) { announcedClosed = !v.toBool(); });
    video->closeSettingsPanel(nullptr);
    EXPECT_EQ(settings->cameraView()->texture(), nullptr);
    EXPECT_FALSE(announcedClosed);
    EXPECT_TRUE(platform::testing::spinUntil([&] { return announcedClosed; }));

    video->openSettingsPanel(nullptr);
    EXPECT_NE(settings->cameraView()->texture(), nullptr);
    video->closeSettingsPanel(nullptr);
}

TEST_F(PanelWindow, TheConfigureButtonOpensTheWindowAndFollowsIt) {
    auto* panel = dynamic_cast<FWTDefaultSourceOptionsViewController*>(video->sourceOptionsViewController());
    ASSERT_NE(panel, nullptr);
    QWidget* view = panel->view();
    view->resize(240, 40);
    view->show();
    QPushButton* button = panel->configureButton();
    button->click();
    EXPECT_TRUE(video->captureSourceSettingsWindowController()->isVisible());
    EXPECT_TRUE(button->isChecked());
    // Closed by other means: the button follows once the window says so.
    video->closeSettingsPanel(nullptr);
    EXPECT_TRUE(platform::testing::spinUntil([&] { return !button->isChecked(); }));
    video->openSettingsPanel(nullptr);
    EXPECT_TRUE(button->isChecked());
    video->closeSettingsPanel(nullptr);
}

TEST_F(PanelWindow, BadgesTellResolutionAndAspectMismatches) {
    SizedSource sized;
    FWTDefaultSourceOptionsViewController panel(&sized);
    sized.setCaptureDelegate(nullptr);
    // Without a controller the panel judges its own source against no movie: nothing.
    panel.evaluateCaptureSourceWarnings();
    EXPECT_TRUE(panel.warningImageName().isEmpty());

    struct Case {
        QSizeF device;
        double devicePAR;
        double moviePAR;
        QString image;
    } cases[] = {
        {{1280, 720}, 1.0, 1.0, QStringLiteral("info-badge")},
        {{1280, 720}, 0.9, 1.0, QStringLiteral("alert-badge")},
        {{0, 480}, 1.0, 1.0, QString()},
        {{640, 480}, 1.0005, 1.0, QString()},
        {{640, 480}, 1.0, 1.1, QStringLiteral("alert-badge")},
    };
    // The panel of the window's video source judges the selected source: the sized one.
    registry.registerSourceClassWithName(QStringLiteral("SizedSource"), [](FWTCaptureSourceDelegate* d) {
        std::vector<std::unique_ptr<FWTCaptureSource>> list;
        auto s = std::make_unique<SizedSource>();
        s->setCaptureDelegate(d);
        list.push_back(std::move(s));
        return list;
    });
    FWTCaptureSourceController window(&host, &registry, clock);
    auto* selected = dynamic_cast<SizedSource*>(window.sourceForName(QStringLiteral("SizedSource")));
    window.selectDeviceWithName(QStringLiteral("Sized"), selected);
    auto* windowPanel = dynamic_cast<FWTDefaultSourceOptionsViewController*>(selected->sourceOptionsViewController());
    ASSERT_NE(windowPanel, nullptr);
    for (const Case& c : cases) {
        selected->setResolution(c.device);
        selected->setDevicePixelAspectRatio(c.devicePAR);
        movie.setMoviePixelAspectRatio(c.moviePAR);
        windowPanel->evaluateCaptureSourceWarnings();
        EXPECT_EQ(windowPanel->warningImageName(), c.image) << c.device.width() << " " << c.devicePAR;
        EXPECT_EQ(windowPanel->resolutionAlert().has_value(), !c.image.isEmpty());
    }
    selected->setResolution({1280, 720});
    selected->setDevicePixelAspectRatio(1.0);
    movie.setMoviePixelAspectRatio(1.0);
    windowPanel->evaluateCaptureSourceWarnings();
    EXPECT_EQ(windowPanel->warningTooltip(), QStringLiteral("Resolutions do not match. Click for more info…"));
    EXPECT_TRUE(windowPanel->resolutionAlert()->details.contains(QStringLiteral("(640 x 480)")));
    EXPECT_TRUE(windowPanel->resolutionAlert()->details.contains(QStringLiteral("(1280 x 720)")));
    QWidget* view = windowPanel->view();
    view->resize(260, 40);
    view->show();
    save(view, "default-options-panel.png");
    window.cleanup();
}
