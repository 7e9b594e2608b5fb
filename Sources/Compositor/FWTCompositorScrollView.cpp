/*
 * Lays the compositor view out in a grid, with the vertical bar to its right and the horizontal
 * bar beneath, and keeps view and bars in step both ways. The view's frame and zoom signals reset
 * each bar's range, page and value, and bar moves scroll the view. A flag set during that reset
 * stops the bars' own value signals from scrolling the view back. The second constructor also
 * feeds the view the selected capture source's live picture through the window controller.
 */
#include "FWTCompositorScrollView.h"

#include "DXCVTexture.h"
#include "FWTCompositorView.h"
#include "FWTMovieDocumentWindowController.h"

#include "CompositorScroller.h"

#include <QGridLayout>

#include <cmath>

FWTCompositorScrollView::FWTCompositorScrollView(QWidget* parent)
    : QWidget(parent), m_view(new FWTCompositorView(this)), m_horizontal(new CompositorScroller(Qt::Horizontal, this)),
      m_vertical(new CompositorScroller(Qt::Vertical, this)) {
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 0, 0);
    layout->addWidget(m_vertical, 0, 1);
    layout->addWidget(m_horizontal, 1, 0);
    connect(m_view, &FWTCompositorView::frameChanged, this, &FWTCompositorScrollView::synchronizeScrollers);
    connect(m_view, &FWTCompositorView::zoomChanged, this, &FWTCompositorScrollView::synchronizeScrollers);
    auto scrolled = [this] {
        // Ignored while synchronizeScrollers writes the values, so setting one bar does not scroll
        // the view with the other bar's stale value.
        if (!m_synchronizing)
            m_view->scrollToVisibleOrigin(QPointF(m_horizontal->value(), m_vertical->value()));
    };
    connect(m_horizontal, &QScrollBar::valueChanged, this, scrolled);
    connect(m_vertical, &QScrollBar::valueChanged, this, scrolled);
    // Sets the bars from the starting frame before any signal arrives.
    synchronizeScrollers();
}

FWTCompositorScrollView::FWTCompositorScrollView(FWTMovieDocumentWindowController* windowController, QWidget* parent)
    : FWTCompositorScrollView(parent) {
    m_windowController = windowController;
    // Guarded pointer: once the controller is destroyed, the provider answers null instead of
    // reaching it.
    QPointer<FWTMovieDocumentWindowController> controller(windowController);
    m_view->setPreviewTextureProvider([controller]() -> DXCVTexture* {
        FWTCaptureSourceControllerInterface* sources = controller ? controller->captureSourceController() : nullptr;
        // A preview texture that is not a DXCVTexture also yields null.
        return sources ? dynamic_cast<DXCVTexture*>(sources->previewTexture()) : nullptr;
    });
}

void FWTCompositorScrollView::setupTextureObserving() {
    // The view observes only the textures of the movie it holds, so it is given the controller's
    // current movie first.
    if (m_windowController && m_view->stopMotionMovie() != m_windowController->theStopMotionMovie())
        m_view->setStopMotionMovie(m_windowController->theStopMotionMovie());
    m_view->setupTextureObserving();
}

void FWTCompositorScrollView::setupKeyValueObserving() { m_view->setupKeyValueObserving(); }

void FWTCompositorScrollView::removeKeyValueObserving() {
    m_view->removeKeyValueObserving();
    m_view->removeTextureObserving();
}

void FWTCompositorScrollView::setPreviewHidden(bool hidden) { m_view->setPreviewHidden(hidden); }
void FWTCompositorScrollView::setPreviewBlend(float blend) { m_view->setPreviewBlend(blend); }
void FWTCompositorScrollView::centerMovie() { m_view->centerMovie(); }
bool FWTCompositorScrollView::isAutoZoom() const { return m_view->isAutoZoom(); }
QRectF FWTCompositorScrollView::zoomedMovieViewRect() const { return m_view->zoomedMovieViewRect(); }

void FWTCompositorScrollView::synchronizeScrollers() {
    m_synchronizing = true;
    const QSizeF frame = m_view->frameSize();
    const QRectF visible = m_view->visibleRect();
    const bool scrolls = !m_view->isAutoZoom();
    m_horizontal->setVisible(scrolls);
    m_vertical->setVisible(scrolls);
    // The range is the frame's overflow past the visible area, rounded up and never below 0. A
    // frame 1000 wide seen through 640 gives 0 to 360, and under auto zoom the frame equals the
    // visible size, giving 0 to 0.
    m_horizontal->setRange(0, std::max(0, int(std::ceil(frame.width() - visible.width()))));
    m_horizontal->setPageStep(int(visible.width()));
    m_horizontal->setValue(int(std::lround(visible.x())));
    m_vertical->setRange(0, std::max(0, int(std::ceil(frame.height() - visible.height()))));
    m_vertical->setPageStep(int(visible.height()));
    m_vertical->setValue(int(std::lround(visible.y())));
    m_synchronizing = false;
}
