#pragma once
// Builds the document window's interface in code, in a fixed order: the window and its
// main split (preview side | sidebar); on the preview side the upper area (compositor in
// its scroll view beside the cue-video view), the bar between (transport bar, overlay
// label, source pop-up, speech status), the track labels and the timeline, and the status
// line; then the interface's controllers (status line, preview movie, marker sheet,
// new-document and settings sheets, cue-video window); last the sidebar, which makes its
// panels. Parts of other areas come from FWTDocumentWindowParts.
#include <memory>

class FWTDocumentWindow;
class FWTMovieDocumentWindowController;

class FWTDocumentWindowBuilder {
public:
    explicit FWTDocumentWindowBuilder(FWTMovieDocumentWindowController* windowController);
    std::unique_ptr<FWTDocumentWindow> build();

private:
    FWTMovieDocumentWindowController* m_wc;
};
