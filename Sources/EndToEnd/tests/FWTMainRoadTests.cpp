// The main road as a new user walks it, in one project window of the whole program: every
// area installed as main() installs it, the main menu loaded from the bundle, commands given
// by keys and menu items. A new project from a preset, the lavfi test camera, ten frames
// captured by key, onion skins on, two frames deleted and one deletion undone, a marker set,
// the preview played, the project saved, closed and reopened (the same frames, by hash), and
// an H.264 export that ffprobe measures. A picture of the window is kept at every step.
#include "FWTAppDelegateServices.h"
#include "FWTCapturePreviewTexture.h"
#include "FWTCaptureServices.h"
#include "FWTCaptureSourceController.h"
#include "FWTCaptureSourceRegistry.h"
#include "FWTCaptureSourcesInstaller.h"
#include "FWTCompositorInstaller.h"
#include "FWTControlsValueTransformers.h"
#include "FWTEffectsInstaller.h"
#include "FWTExchangeInstaller.h"
#include "FWTOnionSkinsController.h"
#include "FWTPlaybackInstaller.h"
#include "FWTSidebarOptionsController.h"
#include "FWTTimelineParts.h"
#include "FWTVideoCaptureSource.h"
#include "FWTViewPanelsInstaller.h"
#include "FWTWindowCaptureSourceController.h"

#include "DXGWorldTexture.h"
#include "DocumentTestSupport.h"
#include "FWTMarkerController.h"
#include "FWTMarkerPanel.h"
#include "FWTMovieConstants.h"
#include "FWTMovieTestSupport.h"
#include "ShortcutPresets.h"

#include "Application.h"
#include "Bundle.h"
#include "EventLoopSpin.h"
#include "Menu.h"
#include "MenuItem.h"
#include "MenuLoader.h"
#include "UserDefaults.h"
#include "VideoDeviceCatalog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace std::chrono_literals;

// Readable failure messages for Qt's text types.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << list.join(QStringLiteral(" | ")).toStdString();
}

namespace {

// As main() does: the OpenGL set-up and the areas' parts come before the application object.
const bool programConfigured = [] {
    FWTCompositorInstaller::install();
    FWTEffectsInstaller::install();
    FWTPlaybackInstaller::install();
    FWTViewPanelsInstaller::install();
    FWTWindowCaptureSourceController::install();
    return true;
}();

QStringList hashes(FWTMovie& movie) {
    QStringList list;
    for (const QByteArray& bytes : fwtest::frameBytes(movie))
        list << QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    return list;
}

// What ffprobe reads of the first video stream, frames counted by decoding.
QJsonObject probeStream(const QString& path) {
    const QString ffprobe = platform::testing::findTool(QStringLiteral("ffprobe"));
    EXPECT_FALSE(ffprobe.isEmpty()) << "ffprobe is installed by scripts/install-deps";
    QProcess process;
    process.start(ffprobe, {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                            "stream=codec_name,width,height,r_frame_rate,nb_read_frames", "-of", "json", path});
    process.waitForFinished(60000);
    return QJsonDocument::fromJson(process.readAllStandardOutput())["streams"].toArray().first().toObject();
}

class MainRoad : public fwdoc::DocumentTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(programConfigured);
        DocumentTest::SetUp(); // puts placeholders back: install the program's parts again
        FWTCaptureSourceRegistry::resetForTesting();
        FWTCompositorInstaller::install();
        FWTEffectsInstaller::install();
        FWTPlaybackInstaller::install();
        FWTViewPanelsInstaller::install();
        FWTWindowCaptureSourceController::install();
        FWTCaptureSourcesInstaller::install();
        FWTTimelineParts::installIntoDocumentWindow();
        FWTExchangeInstaller::install();
        ShortcutPresets::registerDefaultShortcuts();
        // At launch the delegate registers the value transformers the panels bind through.
        FWTControlsValueTransformers::registerTransformers();
        FWTAppDelegateServices::standard().registerValueTransformers();
        // The user's debug setting offers the lavfi test camera.
        FWTCaptureSourcesInstaller::setOffersTestVideoDevice(true);
        platform::Error error;
        mainMenu = platform::MenuLoader::menuFromFile(
            platform::Bundle::mainBundle()->pathForResource(QStringLiteral("MainMenu"), QStringLiteral("plist")),
            &error);
        ASSERT_NE(mainMenu, nullptr) << error.localizedDescription().toStdString();
        platform::Application::setMainMenu(mainMenu.get());
        platform::UserDefaults::standardUserDefaults().setInteger(0, FWTDiskSpaceRemainingForCapturingKey);
        FWTCaptureServices::shared().presentError = [this](const platform::Error& e, QWidget*) {
            errors << e.localizedDescription();
        };
        artifacts = platform::testing::artifactsDir(QStringLiteral("EndToEnd"));
        QDir(artifacts).removeRecursively();
        QDir().mkpath(artifacts);
    }
    void TearDown() override {
        DocumentTest::TearDown();
        FWTCaptureSourcesInstaller::setOffersTestVideoDevice(false);
        DXGWorldTexture::uninstall();
        platform::Application::setMainMenu(nullptr);
        mainMenu.reset();
        platform::capture::VideoDeviceCatalog::shared().removeAllTestDevices();
        FWTCapturePreviewTexture::setFactory({});
        FWTCaptureSource::setPanelFactories({}, {});
        FWTCaptureSourceRegistry::resetForTesting();
        FWTCaptureServices::resetForTesting();
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(FWTDiskSpaceRemainingForCapturingKey);
    }

    // Other tests' windows share the X server and may take the focus: ask until it is ours.
    static bool makeKeyWindow(QWidget* window) {
        return platform::testing::spinUntil([window] {
            if (QApplication::activeWindow() == window)
                return true;
            window->raise();
            window->activateWindow();
            return false;
        });
    }

    // The main menu's item for `action` (and `tag`, when given), validated as the menu bar
    // does before it opens, then chosen, in an event of its own (as a click is: the undo
    // manager groups changes by event). False when there is none or it is disabled.
    bool choose(const QString& action, int tag = 0) {
        // The menu bar acts on the key window's chain.
        if (!keyWindow || !makeKeyWindow(keyWindow))
            return false;
        for (platform::MenuItem* item : mainMenu->allItems()) {
            if (item->actionName() != action || (tag && item->tag() != tag))
                continue;
            if (!item->validate())
                return false;
            const bool performed = item->performAction();
            fwdoc::DocumentTest::flush();
            return performed;
        }
        return false;
    }

    void picture(QWidget* window, const QString& name) {
        fwdoc::DocumentTest::flush();
        EXPECT_TRUE(window->grab().save(artifacts + "/" + name + ".png")) << name.toStdString();
    }

    std::unique_ptr<platform::Menu> mainMenu;
    QPointer<QWidget> keyWindow; // the project window the user works in
    QStringList errors;
    QString artifacts;
};

TEST_F(MainRoad, CaptureEditPlaySaveReopenAndExport) {
    const QString path = folder + "/Main Road.mov";
    FWTMovieDocument* document = newProject(path, 320, 240);
    ASSERT_NE(document, nullptr);
    FWTMovieDocumentWindowController* wc = document->windowController();
    QWidget* window = wc->window();
    window->resize(1100, 760);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    keyWindow = window;
    FWTMovie* movie = wc->theStopMotionMovie();
    ASSERT_NE(movie, nullptr);

    // The window restores its source: the lavfi test camera, whose pictures arrive.
    auto* capture = dynamic_cast<FWTWindowCaptureSourceController*>(wc->captureSourceController());
    ASSERT_NE(capture, nullptr);
    FWTCaptureSourceController& controller = capture->controller();
    const QString camera = platform::capture::VideoDeviceCatalog::standardTestDevice().name;
    ASSERT_TRUE(platform::testing::spinUntil([&] { return controller.selectedDeviceName() == camera; }))
        << controller.selectedDeviceName().toStdString();
    auto* video = dynamic_cast<FWTVideoCaptureSource*>(controller.selectedSource());
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return video->deliveredFrameCount() > 3; }, 10s));
    picture(window, "01-new-project-test-camera");

    // Ten frames, one space-bar press each.
    for (unsigned n = 1; n <= 10; ++n) {
        ASSERT_TRUE(makeKeyWindow(window));
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(window, &space);
        ASSERT_TRUE(platform::testing::spinUntil(
            [&] { return movie->frameCount() == n && !controller.isCaptureSessionRunning(); }, 10s))
            << "press " << n << ": " << movie->frameCount() << " frames; " << errors.join("; ").toStdString();
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    const QStringList captured = hashes(*movie);
    ASSERT_EQ(captured.size(), 10);
    EXPECT_GT(QSet<QString>(captured.begin(), captured.end()).size(), 1) << "the test camera's picture moves";
    picture(window, "02-ten-frames-captured");

    // Onion skins: two, from the View menu; the graphics modes of the sidebar's options menu
    // reach the onion panel as the modes they stand for.
    auto* onion = dynamic_cast<FWTOnionSkinsController*>(wc->onionSkinsController());
    ASSERT_NE(onion, nullptr) << "the view tab made the installed onion panel";
    ASSERT_TRUE(choose("doMenuOnionSkinning:", 5033));
    EXPECT_EQ(onion->skinCount(), 2);
    EXPECT_TRUE(onion->isOnionSkinning());
    auto* options = dynamic_cast<FWTSidebarOptionsController*>(wc->sidebarOptionsController());
    ASSERT_NE(options, nullptr);
    for (const auto& [tag, mode] : {std::pair{5372, 39}, std::pair{5371, 260}}) {
        platform::MenuItem item(QStringLiteral("Mode"), QStringLiteral("graphicsModeAction:"));
        item.setTag(tag);
        options->graphicsModeAction(&item);
        EXPECT_EQ(onion->onionSkinningGraphicsMode(), mode) << tag;
        EXPECT_TRUE(options->validateMenuItem(&item));
        EXPECT_EQ(item.state(), platform::MenuItem::State::On) << tag;
    }
    picture(window, "03-onion-skins-on");

    // Frames 3 and then 7 (of the nine left) deleted; Undo brings the second one back.
    movie->setSelectionStart(3);
    movie->setSelectionEnd(3);
    ASSERT_TRUE(choose("deleteSelection:"));
    movie->setSelectionStart(7);
    movie->setSelectionEnd(7);
    ASSERT_TRUE(choose("deleteSelection:"));
    ASSERT_EQ(movie->frameCount(), 8u);
    ASSERT_TRUE(choose("undo:"));
    QStringList expected = captured;
    expected.removeAt(2);
    EXPECT_EQ(hashes(*movie), expected);
    picture(window, "04-deleted-two-undid-one");

    // A marker at the current frame, through the marker sheet.
    movie->setFrameView(4);
    ASSERT_TRUE(choose("addMarker:", 4501));
    FWTMarkerPanel* sheet = wc->markerPanel();
    ASSERT_NE(sheet, nullptr) << "Add Marker opens a sheet";
    ASSERT_TRUE(platform::testing::spinUntil([&] { return sheet->isVisible(); }));
    sheet->titleField()->setText(QStringLiteral("Walk starts"));
    sheet->grab().save(artifacts + "/05-marker-sheet.png");
    sheet->editButton()->click();
    EXPECT_FALSE(sheet->isVisible());
    const QVariantList markers = movie->markersArray();
    ASSERT_EQ(markers.size(), 1);
    EXPECT_EQ(markers.first().toMap().value(FWTMarkerTextKey).toString(), "Walk starts");
    picture(window, "05-marker-set");

    // The preview plays and moves the play head, then stops.
    movie->setFrameView(1);
    ASSERT_TRUE(choose("startStopMovie:", 4002));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return wc->previewController()->isPreviewMovieRunning(); }));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return movie->frameView() > 2; }, 10s)) << movie->frameView();
    picture(window, "06-preview-playing");
    ASSERT_TRUE(choose("startStopMovie:", 4002));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !wc->previewController()->isPreviewMovieRunning(); }));

    // Saved and closed from the File menu, opened again: the same frames.
    ASSERT_TRUE(choose("saveDocument:"));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !document->isDocumentEdited(); }, 20s));
    EXPECT_EQ(fwdoc::ffprobeFrameCount(path), 9);
    ASSERT_TRUE(choose("performClose:"));
    ASSERT_TRUE(platform::testing::spinUntil(
        [&] { return platform::DocumentController::sharedDocumentController().documents().isEmpty(); }));
    EXPECT_TRUE(alerts.isEmpty()) << "a saved project closes without asking";
    platform::Error error;
    auto* reopened = qobject_cast<FWTMovieDocument*>(
        platform::DocumentController::sharedDocumentController().openDocumentWithContentsOfUrl(
            QUrl::fromLocalFile(path), true, &error));
    ASSERT_NE(reopened, nullptr) << error.localizedDescription().toStdString();
    wc = reopened->windowController();
    window = wc->window();
    window->resize(1100, 760);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    keyWindow = window;
    movie = wc->theStopMotionMovie();
    EXPECT_EQ(hashes(*movie), expected);
    EXPECT_EQ(movie->markersArray().size(), 1);
    picture(window, "07-reopened");

    // Export Movie… with the H.264 setting chosen in the panel.
    ASSERT_TRUE(choose("exportTheMovie:", 2019));
    QFileDialog* panel = nullptr;
    ASSERT_TRUE(platform::testing::spinUntil(
        [&] { return (panel = window->findChild<QFileDialog*>(QStringLiteral("exportPanel"))) != nullptr; }));
    QComboBox* settings = nullptr;
    for (QComboBox* box : panel->findChildren<QComboBox*>())
        if (box->findText(QStringLiteral("H.264 movie")) >= 0)
            settings = box;
    ASSERT_NE(settings, nullptr) << "the panel offers the H.264 setting";
    const int h264 = settings->findText(QStringLiteral("H.264 movie"));
    settings->setCurrentIndex(h264);
    emit settings->activated(h264);
    panel->setDirectory(folder);
    auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("Main Road H264"));
    panel->grab().save(artifacts + "/08-export-panel.png");
    QMetaObject::invokeMethod(panel, "accept");
    const QString target = folder + "/Main Road H264.mov";
    ASSERT_TRUE(platform::testing::spinUntil([&] { return QFile::exists(target); }, 60s));
    flush();
    const QJsonObject stream = probeStream(target);
    EXPECT_EQ(stream["codec_name"].toString(), "h264");
    EXPECT_EQ(stream["nb_read_frames"].toString().toInt(), 9);
    EXPECT_EQ(stream["width"].toInt(), 320);
    EXPECT_EQ(stream["height"].toInt(), 240);
    EXPECT_EQ(stream["r_frame_rate"].toString(), QString("%1/1").arg(int(movie->movieFrameRate())));
    picture(window, "09-exported");
    QFile::copy(target, artifacts + "/main-road-h264.mov");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

} // namespace
