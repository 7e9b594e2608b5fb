/*
 * Gives a view controller the sidebar tab's container. initWithWindowController stores it before
 * the base setup, which gets no view of its own, and the destructor clears it.
 */
#include "FWTSidebarPanelController.h"

FWTSidebarPanelController::FWTSidebarPanelController(const QString& nibName, QObject* parent)
    : FWTViewController(nibName, parent) {}

FWTSidebarPanelController::~FWTSidebarPanelController() { setContainerView(nullptr); }

void FWTSidebarPanelController::initWithWindowController(FWTMovieDocumentWindowController* windowController,
                                                         DXDisclosureContainerView* containerView) {
    setContainerView(containerView);
    FWTViewController::initWithWindowController(windowController, nullptr);
}
