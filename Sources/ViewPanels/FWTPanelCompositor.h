#pragma once
// What the view panels ask of the document window's compositor: blinking and its marker, and
// whether the cue-video layer shows. The window's compositor answers through forView(); tests
// give the panels a recording fake.
#include <memory>

class FWTCompositorView;
class FWTMovieDocumentWindowController;

class FWTPanelCompositor {
public:
    virtual ~FWTPanelCompositor() = default;
    virtual void setBlinkingRunning(bool on) = 0;
    // Seconds each phase lasts; 0 stops blinking.
    virtual void setBlinkingInterval(double seconds) = 0;
    virtual void setMarkPreviewWhenBlinking(bool mark) = 0;
    virtual bool isCueVideoTrackVisible() const = 0;

    // The compositor of the window, or null while the window has none (or a placeholder).
    static std::unique_ptr<FWTPanelCompositor> forWindow(FWTMovieDocumentWindowController* windowController);
    static std::unique_ptr<FWTPanelCompositor> forView(FWTCompositorView* view);
};
