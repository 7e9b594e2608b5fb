// The sidebar: its three panels, collapsing, menu titles, the sections each tab stacks, the
// grid controls and the capture source section.
#include "DocumentTestSupport.h"

#include "FWTDocumentWindowPlaceholders.h"
#include "FWTSidebarController.h"
#include "FWTSidebarOptionsController.h"
#include "FWTSidebarRecordingController.h"
#include "FWTSidebarRecordingSourceController.h"
#include "FWTSidebarSection.h"
#include "NotificationCenter.h"
#include "OffscreenPlatform.h"

using namespace fwdoc;

namespace {

// Builds a new project in the fixture folder and keeps it in document. EXPECT_NE, not ASSERT, is
// used here so a failure returns nullptr, and each test asserts on that itself.
class Sidebar : public DocumentTest {
protected:
    FWTMovieDocumentWindowController* window() {
        document = newProject(folder + "/Sidebar.mov");
        EXPECT_NE(document, nullptr);
        return document ? document->windowController() : nullptr;
    }
    FWTMovieDocument* document = nullptr;
};

// Collects the menu titles of the three panels, index 0 to 2, in panel order.
QStringList titles(FWTSidebarController* sidebar) {
    return {sidebar->menuStringForPanelIndex(0), sidebar->menuStringForPanelIndex(1),
            sidebar->menuStringForPanelIndex(2)};
}

// Collects the checked state of the three panel buttons in panel order.
QList<bool> buttonStates(FWTSidebarController* sidebar) {
    return {sidebar->button(0)->isChecked(), sidebar->button(1)->isChecked(), sidebar->button(2)->isChecked()};
}

// The test covers the three panels. Panel 0 starts shown with only its button checked and its
// title "Hide". Clicking the shown panel's button collapses the sidebar, unchecks every button and
// turns every title into "Show". Clicking any button while collapsed expands the sidebar on that
// button's panel.
TEST_F(Sidebar, ThePanelsButtonsCollapseExpandAndSwitch) {
    FWTMovieDocumentWindowController* wc = window();
    ASSERT_NE(wc, nullptr);
    FWTSidebarController* sidebar = wc->sidebarController();
    // flush lets the sidebar finish its deferred set-up before its panel and buttons are read.
    flush();
    EXPECT_EQ(sidebar->panel(), 0);
    EXPECT_EQ(buttonStates(sidebar), (QList<bool>{true, false, false}));
    EXPECT_EQ(titles(sidebar), (QStringList{"Hide Recording", "Show View", "Show Compositing"}));

    sidebar->button(0)->click(); // the shown panel's button collapses
    EXPECT_TRUE(sidebar->isSidebarCollapsed());
    EXPECT_EQ(buttonStates(sidebar), (QList<bool>{false, false, false}));
    EXPECT_EQ(titles(sidebar), (QStringList{"Show Recording", "Show View", "Show Compositing"}));
    sidebar->button(0)->click(); // and expands again, on the same panel
    EXPECT_FALSE(sidebar->isSidebarCollapsed());
    EXPECT_EQ(sidebar->panel(), 0);

    sidebar->collapseSidebar();
    sidebar->button(1)->click(); // another panel while collapsed: expands and switches
    EXPECT_FALSE(sidebar->isSidebarCollapsed());
    EXPECT_EQ(sidebar->panel(), 1);
    EXPECT_EQ(buttonStates(sidebar), (QList<bool>{false, true, false}));
    EXPECT_EQ(titles(sidebar), (QStringList{"Show Recording", "Hide View", "Show Compositing"}));

    sidebar->revealOptionsPanel();
    EXPECT_EQ(sidebar->panel(), 2);
    // An index past the three panels gives an empty title rather than failing.
    EXPECT_TRUE(sidebar->menuStringForPanelIndex(3).isEmpty());
    // The divider limits depend only on the width passed in: for 1200 the expected range is 688 to
    // 899.
    EXPECT_EQ(FWTSidebarController::minimumDividerPosition(1200), 688);
    EXPECT_EQ(FWTSidebarController::maximumDividerPosition(1200), 899);
}

TEST_F(Sidebar, EachTabStacksItsSectionsInOrder) {
    FWTMovieDocumentWindowController* wc = window();
    ASSERT_NE(wc, nullptr);
    FWTSidebarController* sidebar = wc->sidebarController();
    // The recording tab must stack source, timelapse, continuous recording, colour correction and
    // tilt-shift, in that order, as the container's child views.
    const QList<QWidget*> recording = sidebar->containerView(0)->childViews();
    const QList<QWidget*> expectedRecording{
        wc->sidebarRecordingSourceController()->view(), wc->timelapseController()->view(),
        wc->sidebarRecordingContinuousRecordingController()->view(),
        wc->sidebarRecordingColorCorrectionController()->view(), wc->sideBarRecordingTiltShiftController()->view()};
    EXPECT_EQ(recording, expectedRecording);
    EXPECT_NE(wc->sidebarRecordingContinuousRecordingController(), nullptr) << "the continuous-recording panel exists";

    auto* options = static_cast<FWTSidebarOptionsController*>(wc->sidebarOptionsController());
    const QList<QWidget*> expectedOptions{options->zoomOptionsView(),          options->gridOptionsView(),
                                          options->overlaysOptionsView(),      options->previewOptionsView(),
                                          options->onionSkinningOptionsView(), wc->rotoscopeController()->view(),
                                          wc->soundtrackController()->view()};
    EXPECT_EQ(sidebar->containerView(1)->childViews(), expectedOptions);
    // The blinking, onion-skin and zoom controllers use the options sections' own views, so these
    // pairs must be the same widgets, not copies.
    EXPECT_EQ(wc->blinkingController()->view(), options->previewOptionsView());
    EXPECT_EQ(wc->onionSkinsController()->view(), options->onionSkinningOptionsView());
    EXPECT_EQ(wc->compositorZoomController()->view(), options->zoomOptionsView());
}

// The test starts from 2 columns. Segment 1 lowers the count and segment 0 raises it, so the steps
// go 2→1, stay at 1 (the floor), then 1→2, 2→3. Segment 5 leaves 3 alone, and the last step brings
// it back to 2. The rows go from 3 to 2 through segment 1, so the description reads "2 x 2".
TEST_F(Sidebar, TheGridNeverGoesBelowOneAndTheDescriptionsFollowTheDefaults) {
    FWTMovieDocumentWindowController* wc = window();
    ASSERT_NE(wc, nullptr);
    flush();
    auto* options = static_cast<FWTSidebarOptionsController*>(wc->sidebarOptionsController());
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setInteger(2, FWTSidebarOptionsController::GridColumnsKey);
    defaults.setInteger(3, FWTSidebarOptionsController::GridRowsKey);
    EXPECT_EQ(options->gridDescription(), QStringLiteral("2 x 3"));
    const struct {
        int segment;
        int columns;
    } steps[] = {{1, 1}, {1, 1}, {0, 2}, {0, 3}, {5, 3}, {1, 2}};
    for (const auto& step : steps) {
        options->updateGridColumns(step.segment);
        EXPECT_EQ(defaults.integerForKey(FWTSidebarOptionsController::GridColumnsKey), step.columns) << step.segment;
    }
    options->updateGridRows(1);
    EXPECT_EQ(options->gridDescription(), QStringLiteral("2 x 2"));
    defaults.setInteger(16, FWTSidebarOptionsController::OverlayAspectWidthKey);
    defaults.setInteger(9, FWTSidebarOptionsController::OverlayAspectHeightKey);
    EXPECT_EQ(options->overlayDescription(), QStringLiteral("16 x 9"));
    // findChild looks the label up by object name. The label must already show the defaults
    // written above, with no further call.
    EXPECT_EQ(options->overlaysOptionsView()->findChild<QLabel*>(QStringLiteral("overlayDescription"))->text(),
              QStringLiteral("16 x 9"))
        << "the label follows the defaults while the window is set up";
}

// Only the renderer name is passed in. An empty name and the named Intel chip both count as
// unsuitable, while the llvmpipe software renderer counts as suitable.
TEST(SidebarTiltShift, TheRendererDecidesWhetherTiltShiftSuitsTheHardware) {
    EXPECT_FALSE(FWTSidebarRecordingController::runsTiltShiftOnValidHardware(QString()));
    EXPECT_FALSE(FWTSidebarRecordingController::runsTiltShiftOnValidHardware(QStringLiteral("Intel GMA 950")));
    EXPECT_TRUE(FWTSidebarRecordingController::runsTiltShiftOnValidHardware(
        QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)")));
}

TEST_F(Sidebar, TheTiltShiftPanelLearnsTheRenderersAnswer) {
    std::optional<bool> valid;
    FWTDocumentWindowParts& parts = FWTDocumentWindowParts::shared();
    // Both hooks live on the shared window parts, so they have to be replaced before window()
    // builds the window that reads them.
    parts.usedRendererName = [] { return QStringLiteral("Intel GMA 950 OpenGL"); };
    const auto placeholder = parts.tiltShiftController;
    // The wrapper records the flag the window passes in and then hands over to the earlier hook.
    // That hook was captured by value, so it survives this member being replaced.
    parts.tiltShiftController = [&valid, placeholder](FWTMovieDocumentWindowController* wc, QWidget* view, bool runs) {
        valid = runs;
        return placeholder(wc, view, runs);
    };
    ASSERT_NE(window(), nullptr);
    ASSERT_TRUE(valid.has_value());
    EXPECT_FALSE(*valid);
}

// A source whose options view can be swapped.
class FakeSource : public FWTCaptureSourceInterface {
public:
    bool hasOptionsView() const override { return hasView; }
    QWidget* sourceOptionsView() override { return view; }
    void evaluateCaptureSourceWarnings() override { ++evaluations; }
    bool hasView = false;
    QWidget* view = nullptr;
    int evaluations = 0;
};

// Always reports its own FakeSource as the selected source, so the test can change that source's
// options between notifications.
class SourceCapture : public FWTPlaceholderCaptureSourceController {
public:
    FWTCaptureSourceInterface* selectedSource() override { return &source; }
    FakeSource source;
};

TEST_F(Sidebar, TheSourceSectionShowsTheSelectedSourcesOptions) {
    SourceCapture* capture = nullptr;
    // The factory records the controller it makes in capture before handing over ownership, so the
    // test can still reach it afterwards.
    FWTDocumentWindowParts::shared().captureSourceController = [&capture](FWTMovieDocumentWindowController*) {
        auto made = std::make_unique<SourceCapture>();
        capture = made.get();
        return std::unique_ptr<FWTCaptureSourceControllerInterface>(std::move(made));
    };
    FWTMovieDocumentWindowController* wc = window();
    ASSERT_NE(wc, nullptr);
    flush();
    FWTSidebarRecordingSourceController* source = wc->sidebarRecordingSourceController();
    ASSERT_NE(source->optionsPlaceholderView(), nullptr);
    EXPECT_EQ(capture->source.evaluations, 1) << "connecting the document re-checks the warnings";
    EXPECT_EQ(source->optionsPlaceholderView()->height(), FWTSidebarRecordingSourceController::EmptyOptionsHeight);
    auto* section = qobject_cast<FWTSidebarSection*>(source->view());
    // rest is the section's maximum height minus the empty options height, that is, the part that
    // does not come from the options. Each later maximum height is checked as rest plus the
    // options height in use.
    const int rest = section->maxHeight() - FWTSidebarRecordingSourceController::EmptyOptionsHeight;

    QWidget options;
    options.setMinimumHeight(120);
    options.resize(200, 120);
    capture->source.hasView = true;
    capture->source.view = &options;
    // When the device changes with the capture controller as sender, the section adopts the
    // source's options view. The placeholder's maximum height follows the view's 120, the view is
    // reparented into the placeholder, and the section grows by the same amount.
    platform::NotificationCenter::defaultCenter().postNotificationName(FWTSelectedDeviceDidChange, capture);
    EXPECT_EQ(source->optionsPlaceholderView()->maximumHeight(), 120);
    EXPECT_EQ(options.parentWidget(), source->optionsPlaceholderView());
    EXPECT_EQ(section->maxHeight(), rest + 120);

    capture->source.hasView = false;
    // An update posted with no sender is also handled. Once the source reports no view, the
    // placeholder drops back to the empty height and the old options widget is detached.
    platform::NotificationCenter::defaultCenter().postNotificationName(FWTSelectedDeviceDidUpdate, nullptr);
    EXPECT_EQ(source->optionsPlaceholderView()->maximumHeight(),
              FWTSidebarRecordingSourceController::EmptyOptionsHeight);
    EXPECT_EQ(section->maxHeight(), rest + FWTSidebarRecordingSourceController::EmptyOptionsHeight);
    EXPECT_EQ(options.parentWidget(), nullptr);
}

} // namespace

namespace {

// Expanded state runs both ways between the options controller and its section views: expanding a
// view updates the controller property, and setting the property expands the view.
TEST_F(Sidebar, SectionsFollowTheirPanelsExpandedStates) {
    FWTMovieDocumentWindowController* wc = window();
    ASSERT_NE(wc, nullptr);
    flush();
    auto* options = static_cast<FWTSidebarOptionsController*>(wc->sidebarOptionsController());
    EXPECT_FALSE(options->gridOptionsView()->isExpanded()) << "grid, overlay and zoom start closed";
    EXPECT_FALSE(options->overlaysOptionsView()->isExpanded());
    EXPECT_FALSE(options->zoomOptionsView()->isExpanded());
    options->gridOptionsView()->setExpanded(true); // as a click on its title does
    EXPECT_TRUE(options->gridContainerViewExpanded());
    options->setOverlayContainerViewExpanded(true);
    EXPECT_TRUE(options->overlaysOptionsView()->isExpanded());

    FWTSidebarRecordingSourceController* source = wc->sidebarRecordingSourceController();
    auto* section = qobject_cast<FWTSidebarSection*>(source->view());
    source->setContainerViewExpanded(true); // (earlier windows may have left another state in the defaults)
    EXPECT_TRUE(section->isExpanded());
    // The state dict is keyed "Controller Status " plus the controller's class name, and its "View
    // Expanded" entry set to false closes the section.
    source->restoreFromDocumentStateDict({{QStringLiteral("Controller Status FWTSidebarRecordingSourceController"),
                                           QVariantMap{{QStringLiteral("View Expanded"), false}}}});
    EXPECT_FALSE(section->isExpanded()) << "the restored state closes the section";
    // The reverse direction: expanding the section itself sets the controller's
    // containerViewExpanded.
    section->setExpanded(true);
    EXPECT_TRUE(source->containerViewExpanded());
}

} // namespace
