// The document window with the view panels installed: the view tab with blinking and onion
// skins open, and the compositing tab with a background folder of pictures, each saved as the
// window's own rendering under test-artifacts/viewpanels.
#include "DocumentTestSupport.h"

#include "FWTBlinkingController.h"
#include "FWTMediaSource.h"
#include "FWTOnionSkinsController.h"
#include "FWTSidebarCompositingController.h"
#include "FWTSidebarController.h"
#include "FWTViewPanelsInstaller.h"

#include "DXImageBrowserView.h"
#include "FWTControlsValueTransformers.h"
#include "FWTSwitch.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QThreadPool>

using namespace fwdoc;

namespace {

// save grabs the widget's own rendering and writes it under the viewpanels artifacts folder; a
// failed ASSERT here returns only from save, and the test goes on.
class ViewPanelPictures : public DocumentTest {
protected:
    void save(QWidget* widget, const QString& name) {
        const QPixmap picture = widget->grab();
        ASSERT_FALSE(picture.isNull());
        const QString dir = platform::testing::artifactsDir(QStringLiteral("viewpanels"));
        QDir().mkpath(dir);
        ASSERT_TRUE(picture.save(dir + "/" + name));
    }
};

} // namespace

// The transformers and panels are installed before any document exists, so the window that is
// created has the view panels in its sidebar.
TEST_F(ViewPanelPictures, ViewAndCompositingTabsWithThePanelsOpen) {
    FWTControlsValueTransformers::registerTransformers();
    FWTViewPanelsInstaller::install();
    const QString backgrounds = FWTMediaSource::userAppSupportPath() + "/Backgrounds";
    // The background folder is emptied and refilled, so the browser shows exactly the three
    // pictures made here.
    QDir(backgrounds).removeRecursively();
    QDir().mkpath(backgrounds);
    const std::vector<std::pair<const char*, QColor>> pictures{
        {"Sky.png", QColor(90, 160, 230)}, {"Meadow.png", QColor(80, 170, 70)}, {"Sunset.png", QColor(240, 130, 60)}};
    for (const auto& [name, colour] : pictures) {
        // Each picture is 320x240 in its own colour with a white circle of radius 60 in the
        // middle.
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(colour);
        QPainter painter(&image);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPoint(160, 120), 60, 60);
        painter.end();
        ASSERT_TRUE(image.save(backgrounds + "/" + name));
    }

    // Six frames give the blinking controller frames to work with, as the check below expects.
    FWTMovieDocument* document = newProject(folder + "/Panels.mov", 320, 240);
    ASSERT_NE(document, nullptr);
    addFrames(document->theStopMotionMovie(), 6);
    FWTMovieDocumentWindowController* wc = document->windowController();
    wc->window()->resize(1180, 860);
    wc->window()->show();
    // The grabs only show real content once the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wc->window()));
    flush();

    auto* blinking = dynamic_cast<FWTBlinkingController*>(wc->blinkingController());
    auto* onion = dynamic_cast<FWTOnionSkinsController*>(wc->onionSkinsController());
    ASSERT_NE(blinking, nullptr);
    ASSERT_NE(onion, nullptr);
    EXPECT_TRUE(blinking->hasStopMotionMovieFrames());
    // The panel's switch drives the controller.
    auto* onionSwitch = wc->window()->findChild<FWTSwitch*>("onionSkinningSwitch");
    ASSERT_NE(onionSwitch, nullptr);
    // Switching the panel's switch on has to turn on onion skinning in the controller and in the
    // capture track.
    onionSwitch->setOn(true);
    EXPECT_TRUE(onion->isOnionSkinning());
    EXPECT_TRUE(document->theStopMotionMovie()->theCaptureTrack()->isOnionSkinning());
    blinking->setBlinkingValue(6);

    wc->sidebarController()->setPanel(1);
    // Stopping the tab animation keeps the grab from catching a page halfway through its
    // transition.
    wc->sidebarController()->tabView()->stopAnimation();
    flush();
    EXPECT_NE(wc->window()->findChild<QWidget*>("blinkingSpeedSlider"), nullptr);
    save(wc->window(), "view-tab.png");

    wc->sidebarController()->setPanel(2);
    wc->sidebarController()->tabView()->stopAnimation();
    flush();
    auto* browser = wc->window()->findChild<DXImageBrowserView*>("backgroundBrowser");
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->numberOfCells(), 3u);
    browser->selectItemAtIndex(1);
    browser->update();
    flush();
    // Waiting for the thumbnail queue and then flushing lets the finished thumbnails be painted
    // before the grab.
    FWTMediaSourceItem::thumbnailLoadingQueue()->waitForDone();
    flush();
    save(wc->window(), "compositing-tab.png");

    // The chroma-key page through the panel's tab, with both previews.
    auto* compositing = dynamic_cast<FWTSidebarCompositingController*>(wc->sidebarCompositingController());
    ASSERT_NE(compositing, nullptr);
    // The compositing controller's tab 2 is the chroma-key page, which holds both preview views.
    compositing->setSelectedTab(2);
    flush();
    EXPECT_NE(wc->window()->findChild<QWidget*>("solidPreview"), nullptr);
    EXPECT_NE(wc->window()->findChild<QWidget*>("alphaPreview"), nullptr);
    save(wc->window(), "compositing-chroma-key.png");
}
