/*
 * Shows one texture in a QOpenGLWidget, drawn by DXTextureViewRenderer in backing pixels. It
 * registers as the texture's observer only while shown: setTexture(), showEvent() and hideEvent()
 * add and remove it. Every observer call and setting change goes through requestRedraw(), which
 * counts requests and schedules a paint. The view makes its own context only when the global
 * shared context exists; without one it paints plain black.
 */
#include "DXOpenGLTextureView.h"

#include "Framebuffer.h"

#include "FWTMovieTexture.h"

DXOpenGLTextureView::DXOpenGLTextureView(QWidget* parent) : QOpenGLWidget(parent) {
    setFormat(FWTOpenGLContext::basicPixelFormat());
}

DXOpenGLTextureView::~DXOpenGLTextureView() {
    // Clearing the texture first removes this view as an observer before it is destroyed.
    setTexture(static_cast<DXTexture*>(nullptr));
    if (m_context) {
        // The context is destroyed while this widget's GL context is current, so its objects are
        // released in the right context.
        makeCurrent();
        m_context.reset();
        doneCurrent();
    }
}

void DXOpenGLTextureView::setTexture(DXTexture* texture) {
    if (texture == m_texture)
        return;
    if (m_texture)
        m_texture->removeTextureObserver(this);
    m_texture = texture;
    if (m_texture && isVisible())
        m_texture->addTextureObserver(this);
    requestRedraw();
}

// Textures that are not DXTexture cast to null, and the view then shows nothing.
void DXOpenGLTextureView::setTexture(FWTMovieTexture* texture) { setTexture(dynamic_cast<DXTexture*>(texture)); }

void DXOpenGLTextureView::setShowOpaqueTexture(bool on) {
    if (m_options.showOpaqueTexture == on)
        return;
    m_options.showOpaqueTexture = on;
    requestRedraw();
}

void DXOpenGLTextureView::setOverrideTextureVisibility(bool on) {
    if (m_options.overrideTextureVisibility == on)
        return;
    m_options.overrideTextureVisibility = on;
    requestRedraw();
}

void DXOpenGLTextureView::setShowCheckerboard(bool on) {
    if (m_options.showCheckerboard == on)
        return;
    m_options.showCheckerboard = on;
    requestRedraw();
}

void DXOpenGLTextureView::textureDidChange() { requestRedraw(); }

void DXOpenGLTextureView::requestRedraw() {
    ++m_redrawRequests;
    update();
}

QRectF DXOpenGLTextureView::backingBounds() const {
    // Example: a 400×300 widget at a device pixel ratio of 2 gives 800×600.
    return QRectF(QPointF(0, 0), QSizeF(size()) * devicePixelRatioF());
}

QRectF DXOpenGLTextureView::calculateTextureDrawingRect() const {
    return DXTextureViewRenderer::calculateTextureDrawingRect(m_texture, backingBounds(),
                                                              m_options.drawUnprocessedTextureIfAvailable);
}

void DXOpenGLTextureView::showEvent(QShowEvent* event) {
    QOpenGLWidget::showEvent(event);
    if (m_texture)
        m_texture->addTextureObserver(this); // a second registration is ignored
}

void DXOpenGLTextureView::hideEvent(QHideEvent* event) {
    if (m_texture)
        m_texture->removeTextureObserver(this);
    QOpenGLWidget::hideEvent(event);
}

void DXOpenGLTextureView::initializeGL() {
    if (!FWTOpenGLContext::globalSharedOpenGLContext())
        return;
    m_context = std::make_unique<FWTOpenGLContext>();
}

void DXOpenGLTextureView::paintGL() {
    if (!m_context) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    const QRectF bounds = backingBounds();
    // Set on every paint, so a resize or a new pixel ratio is picked up without any other hook.
    m_context->setProjection(platform::gl::windowProjection(bounds));
    DXTextureViewOptions options = m_options;
    // Read on each paint through the virtual, so subclasses such as the colour picker can choose
    // the unfiltered frame.
    options.useProcessedVideoFrame = useProcessedVideoFrame();
    m_renderer.draw(m_texture, bounds, devicePixelRatioF(), options, *m_context);
}
