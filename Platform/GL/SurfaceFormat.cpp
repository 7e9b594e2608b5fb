/*
 * Defines the one surface format asked of OpenGL contexts and installs it as the process default.
 */
#include "SurfaceFormat.h"

#include <QCoreApplication>
#include <QtDebug>

namespace platform::gl {

QSurfaceFormat basicSurfaceFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(8);
    format.setDepthBufferSize(0);
    format.setStencilBufferSize(0);
    format.setSamples(0);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setSwapInterval(1);
    return format;
}

// Returns false and changes nothing once the application object exists, since Qt reads
// AA_ShareOpenGLContexts when that object is made; called after the QGuiApplication constructor,
// views would get unshared contexts.
bool configureApplication() {
    if (QCoreApplication::instance()) {
        qWarning("platform::gl::configureApplication: called after the application object was made; "
                 "views will not share textures with the shared context");
        return false;
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QSurfaceFormat::setDefaultFormat(basicSurfaceFormat());
    return true;
}

} // namespace platform::gl
