/*
 * Registers the two slider transformer factories by class name and fills two factories in the
 * shared document-window parts. The tilt-shift factory also creates the window's settings
 * overlays. It parents them to the panel, so they are destroyed with it, and keeps no other
 * pointer to them. The overlays reach the view, the zoom controller and the selected source only
 * through Host callbacks built here.
 */
#include "FWTEffectsInstaller.h"

#include "FWTColorSliderTransformer.h"
#include "FWTDocumentWindowParts.h"
#include "FWTGammaSliderTransformer.h"
#include "FWTSidebarRecordingColorCorrectionController.h"
#include "FWTSidebarRecordingTiltShiftController.h"

#include "FWTCompositorScrollView.h"
#include "FWTCompositorSettingsOverlays.h"
#include "FWTCompositorView.h"
#include "FWTCompositorZoomController.h"
#include "FWTMovieDocumentWindowController.h"

namespace {

// The window's compositor view gets the settings overlays, owned by the tilt-shift panel.
void attachSettingsOverlays(FWTMovieDocumentWindowController* windowController,
                            FWTSidebarRecordingTiltShiftController* panel) {
    // A compositor that is not a FWTCompositorScrollView gets no overlays.
    auto* scroll = windowController ? dynamic_cast<FWTCompositorScrollView*>(windowController->compositor()) : nullptr;
    FWTCompositorView* view = scroll ? scroll->compositor() : nullptr;
    if (!view)
        return;
    // The callbacks capture QPointers, so once the view or the window controller is gone they fall
    // back: an empty size, scale 1, no zoom lock, no source.
    QPointer<FWTCompositorView> guarded(view);
    QPointer<FWTMovieDocumentWindowController> wc(windowController);
    FWTCompositorSettingsOverlays::Host host;
    host.movieSize = [guarded] {
        // An empty size makes each overlay update return early.
        return guarded && guarded->stopMotionMovie() ? guarded->stopMotionMovie()->movieViewSize() : QSizeF();
    };
    host.viewScaleFactor = [guarded] { return guarded ? float(guarded->devicePixelRatioF()) : 1.0f; };
    host.lockAutoZoom = [wc](bool locked) {
        if (auto* zoom = wc ? dynamic_cast<FWTCompositorZoomController*>(wc->compositorZoomController()) : nullptr)
            zoom->setAutoZoomLocked(locked);
    };
    host.selectedSource = [wc]() -> QObject* {
        if (!wc || !wc->captureSourceController())
            return nullptr;
        return dynamic_cast<QObject*>(wc->captureSourceController()->selectedSource());
    };
    // The panel as parent owns the overlays, so the result needs no variable.
    new FWTCompositorSettingsOverlays(view, panel, std::move(host), panel);
}

} // namespace

namespace FWTEffectsInstaller {

void install() {
    platform::ValueTransformer::registerTransformerClass(FWTColorSliderTransformer::ClassName,
                                                         [] { return std::make_shared<FWTColorSliderTransformer>(); });
    platform::ValueTransformer::registerTransformerClass(FWTGammaSliderTransformer::ClassName,
                                                         [] { return std::make_shared<FWTGammaSliderTransformer>(); });
    FWTDocumentWindowParts& parts = FWTDocumentWindowParts::shared();
    parts.colorCorrectionController = [](FWTMovieDocumentWindowController* windowController, QWidget* view) {
        return FWTViewController::makeViewController<FWTSidebarRecordingColorCorrectionController>(windowController,
                                                                                                   view);
    };
    parts.tiltShiftController = [](FWTMovieDocumentWindowController* windowController, QWidget* view, bool valid) {
        auto panel = FWTViewController::makeViewController<FWTSidebarRecordingTiltShiftController>(windowController,
                                                                                                   view, valid);
        // The overlays are attached once the panel exists, because they connect to it.
        attachSettingsOverlays(windowController, panel.get());
        return panel;
    };
}

} // namespace FWTEffectsInstaller
