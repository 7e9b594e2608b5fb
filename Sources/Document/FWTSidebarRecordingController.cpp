/*
 * Builds the recording tab's panel from three titled sections made up front. These are handed to
 * the source, time-lapse and continuous-recording controllers, while colour correction and tilt
 * shift supply their own views. make sets the container and window controller first. awakeFromNib
 * then creates every feature controller on the window controller and stacks their views in a fixed
 * order.
 */
#include "FWTSidebarRecordingController.h"

#include "FWTMovieDocumentWindowController.h"
#include "FWTSidebarRecordingSourceController.h"
#include "FWTSidebarSection.h"

#include "DXDisclosureContainerView.h"
#include "LocalizedString.h"

namespace {

QString text(const char* key) {
    return platform::localizedString(QStringLiteral("FWTDocument"), QString::fromUtf8(key));
}

// Same stacking rule as the view tab: null views are skipped, and disclosure views animate and are
// flipped.
void stack(DXDisclosureContainerView* container, QWidget* view) {
    if (!view) {
        return;
    }
    if (auto* disclosure = qobject_cast<DXDisclosureView*>(view)) {
        disclosure->setAnimatesView(true);
        disclosure->setFlipped(true);
    }
    container->addChildView(view);
}

} // namespace

FWTSidebarRecordingController::FWTSidebarRecordingController()
    : FWTSidebarPanelController(QStringLiteral("SidebarRecording")) {
    // The sections of the tab's interface; the section controllers fill them.
    m_sourceOptionsView = new FWTSidebarSection(text("Capture Source"));
    m_timeLapseOptionsView = new FWTSidebarSection(text("Time-Lapse"));
    m_continuousRecordingView = new FWTSidebarSection(text("Continuous Recording"));
}

FWTSidebarRecordingController::~FWTSidebarRecordingController() {
    // Sections never stacked into the container have no parent, so they are freed here.
    for (FWTSidebarSection* section :
         {m_sourceOptionsView.data(), m_timeLapseOptionsView.data(), m_continuousRecordingView.data()}) {
        if (section && !section->parent()) {
            section->deleteLater();
        }
    }
}

std::unique_ptr<FWTSidebarPanelController>
FWTSidebarRecordingController::make(FWTMovieDocumentWindowController* windowController,
                                    DXDisclosureContainerView* containerView) {
    auto panel = std::make_unique<FWTSidebarRecordingController>();
    // The container and window controller must be in place before awakeFromNib, which uses both.
    panel->initWithWindowController(windowController, containerView);
    panel->awakeFromNib();
    return panel;
}

bool FWTSidebarRecordingController::runsTiltShiftOnValidHardware(const QString& rendererName) {
    // False for an empty renderer name and for any name containing "Intel GMA"; any other name
    // passes.
    return !rendererName.isEmpty() && !rendererName.contains(QLatin1String("Intel GMA"));
}

void FWTSidebarRecordingController::awakeFromNib() {
    FWTMovieDocumentWindowController* wc = windowController();
    FWTDocumentWindowParts& parts = FWTDocumentWindowParts::shared();
    wc->setSidebarRecordingSourceController(
        FWTViewController::makeViewController<FWTSidebarRecordingSourceController>(wc, m_sourceOptionsView));
    wc->setTimelapseController(parts.timelapseController(wc, m_timeLapseOptionsView));
    // The continuous-recording panel is part of the document state, so the tab makes it
    // too, stacked after time lapse.
    wc->setSidebarRecordingContinuousRecordingController(
        parts.continuousRecordingController(wc, m_continuousRecordingView));
    wc->setSidebarRecordingColorCorrectionController(parts.colorCorrectionController(wc, nullptr));
    // With no renderer-name hook set, the name stays empty, so tilt shift is told the hardware is
    // not valid.
    const QString renderer = parts.usedRendererName ? parts.usedRendererName() : QString();
    wc->setSideBarRecordingTiltShiftController(
        parts.tiltShiftController(wc, nullptr, runsTiltShiftOnValidHardware(renderer)));
    configureContentView();
}

void FWTSidebarRecordingController::configureContentView() {
    DXDisclosureContainerView* container = containerView();
    FWTMovieDocumentWindowController* wc = windowController();
    if (!container || !wc) {
        return;
    }
    // Cleared first so a rebuild never duplicates. Each view is stacked only if its controller
    // exists, in the order source, time lapse, continuous recording, colour correction, tilt
    // shift.
    container->removeAllChildViews();
    if (wc->sidebarRecordingSourceController()) {
        stack(container, wc->sidebarRecordingSourceController()->view());
    }
    if (wc->timelapseController()) {
        stack(container, wc->timelapseController()->view());
    }
    if (wc->sidebarRecordingContinuousRecordingController()) {
        stack(container, wc->sidebarRecordingContinuousRecordingController()->view());
    }
    if (wc->sidebarRecordingColorCorrectionController()) {
        stack(container, wc->sidebarRecordingColorCorrectionController()->view());
    }
    if (wc->sideBarRecordingTiltShiftController()) {
        stack(container, wc->sideBarRecordingTiltShiftController()->view());
    }
    container->setNeedsUpdate(true, false);
    container->updateLayout();
}
