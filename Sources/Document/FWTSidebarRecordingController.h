#pragma once
// The recording tab: the capture source section, time lapse, continuous recording, colour
// correction and tilt-shift, stacked in that order. It makes the section controllers and
// hands them to the window controller.
#include "FWTSidebarPanelController.h"

#include <functional>

#include "FWTSidebarSection.h"

class FWTSidebarRecordingController : public FWTSidebarPanelController {
    Q_OBJECT
public:
    FWTSidebarRecordingController();
    ~FWTSidebarRecordingController() override;

    // Makes the panel with the tab's container: its sections, then the section controllers
    // (handed to the window controller), then the stack.
    static std::unique_ptr<FWTSidebarPanelController> make(FWTMovieDocumentWindowController* windowController,
                                                           DXDisclosureContainerView* containerView);

    // Whether the graphics hardware suits tilt-shift: the renderer's name is known and is
    // not an "Intel GMA".
    static bool runsTiltShiftOnValidHardware(const QString& rendererName);

    void configureContentView() override;

    FWTSidebarSection* sourceOptionsView() const { return m_sourceOptionsView; }
    FWTSidebarSection* timeLapseOptionsView() const { return m_timeLapseOptionsView; }
    FWTSidebarSection* continuousRecordingView() const { return m_continuousRecordingView; }

private:
    void awakeFromNib();

    QPointer<FWTSidebarSection> m_sourceOptionsView;
    QPointer<FWTSidebarSection> m_timeLapseOptionsView;
    QPointer<FWTSidebarSection> m_continuousRecordingView;
};
