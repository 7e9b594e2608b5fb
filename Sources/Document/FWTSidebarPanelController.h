#pragma once
// A sidebar tab's panel: a view controller with the tab's container, into which the panel
// stacks its sections (configureContentView).
#include "FWTViewController.h"

#include "DXDisclosureContainerView.h"

class FWTSidebarPanelController : public FWTViewController {
    Q_OBJECT
public:
    explicit FWTSidebarPanelController(const QString& nibName = {}, QObject* parent = nullptr);
    ~FWTSidebarPanelController() override;

    // The panel constructor with the tab's container (not owned).
    void initWithWindowController(FWTMovieDocumentWindowController* windowController,
                                  DXDisclosureContainerView* containerView);

    DXDisclosureContainerView* containerView() const { return m_containerView; }
    void setContainerView(DXDisclosureContainerView* containerView) { m_containerView = containerView; }

    // Stacks the panel's sections into the container.
    virtual void configureContentView() {}

private:
    QPointer<DXDisclosureContainerView> m_containerView;
};
