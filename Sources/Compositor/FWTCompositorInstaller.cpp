/*
 * Registers the compositor's factories in the shared document window parts. Before that, it
 * configures OpenGL for the application if no application object exists yet.
 */
#include "FWTCompositorInstaller.h"

#include "DXGWorldTexture.h"
#include "DXOpenGLTextureView.h"
#include "FWTCompositorScrollView.h"
#include "FWTCompositorZoomController.h"
#include "FWTDocumentWindowParts.h"
#include "FWTOpenGLContext.h"

#include "SurfaceFormat.h"

#include <QCoreApplication>

namespace FWTCompositorInstaller {

void install() {
    // Before the application object: views made later share textures with the shared context.
    if (!QCoreApplication::instance())
        platform::gl::configureApplication();
    DXGWorldTexture::install();
    FWTDocumentWindowParts& parts = FWTDocumentWindowParts::shared();
    // Each factory is a lambda kept in the shared parts object and called later, once per document
    // window, to build that window's view or controller.
    parts.compositorView = [](FWTMovieDocumentWindowController* windowController, QWidget* parent) {
        return new FWTCompositorScrollView(windowController, parent);
    };
    parts.cueVideoTextureView = [](FWTMovieDocumentWindowController*, QWidget* parent) {
        return new DXOpenGLTextureView(parent);
    };
    parts.compositorZoomController = [](FWTMovieDocumentWindowController* windowController, QWidget* view) {
        return FWTViewController::makeViewController<FWTCompositorZoomController>(windowController, view);
    };
    // The renderer name is looked up each time the lambda is called, not captured at install time.
    parts.usedRendererName = [] { return FWTOpenGLContext::usedRendererName(); };
}

} // namespace FWTCompositorInstaller
