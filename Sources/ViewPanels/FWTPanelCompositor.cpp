/*
 * Adapts a compositor view to the panel interface. ViewCompositor holds the view through a
 * QPointer, so once the view is deleted its setters do nothing and isCueVideoTrackVisible answers
 * false.
 */
#include "FWTPanelCompositor.h"

#include "FWTCompositorScrollView.h"
#include "FWTCompositorView.h"
#include "FWTMovieDocumentWindowController.h"

#include <QPointer>

namespace {

class ViewCompositor : public FWTPanelCompositor {
public:
    explicit ViewCompositor(FWTCompositorView* view) : m_view(view) {}
    void setBlinkingRunning(bool on) override {
        if (m_view)
            m_view->setBlinkingRunning(on);
    }
    void setBlinkingInterval(double seconds) override {
        if (m_view)
            m_view->setBlinkingInterval(seconds);
    }
    void setMarkPreviewWhenBlinking(bool mark) override {
        if (m_view)
            m_view->setMarkPreviewWhenBlinking(mark);
    }
    bool isCueVideoTrackVisible() const override { return m_view && m_view->isCueVideoTrackVisible(); }

private:
    QPointer<FWTCompositorView> m_view;
};

} // namespace

std::unique_ptr<FWTPanelCompositor> FWTPanelCompositor::forView(FWTCompositorView* view) {
    return view ? std::make_unique<ViewCompositor>(view) : nullptr;
}

std::unique_ptr<FWTPanelCompositor> FWTPanelCompositor::forWindow(FWTMovieDocumentWindowController* windowController) {
    if (!windowController)
        return nullptr;
    // Only a window whose compositor is a FWTCompositorScrollView yields an adapter. Any other
    // window, or one without a compositor, gives null.
    auto* scrollView = dynamic_cast<FWTCompositorScrollView*>(windowController->compositor());
    return scrollView ? forView(scrollView->compositor()) : nullptr;
}
