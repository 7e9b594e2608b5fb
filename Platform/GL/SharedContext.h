#pragma once

#include <QString>

class QOpenGLContext;
class QOffscreenSurface;

namespace platform::gl {

// The one process-wide OpenGL context that every texture of the system is made in or shared
// with. It is made on first use, on the GUI thread, with basicSurfaceFormat(), sharing with
// Qt's application-wide share context when configureApplication() asked for one (so that
// every QOpenGLWidget of the program sees its textures), and lives until the process ends.
// It draws into framebuffer objects through an off-screen surface of its own.
class SharedContext {
public:
    // The shared context. The first call must come from the GUI thread and makes it; later
    // calls from any thread return the same object. Null when no OpenGL 3.3 core context can be
    // made (no GUI application, no display, a driver that refuses the format): the reason is
    // logged once and kept in failureReason().
    static SharedContext* instance();
    // Why instance() gave null; empty while it has not failed.
    static QString failureReason();

    QOpenGLContext* context() const { return m_context; }
    QOffscreenSurface* surface() const { return m_surface; }

    // Makes the context current on the calling thread (which must be the GUI thread) and
    // deletes the GL objects that were released while it was not current.
    bool makeCurrent();
    void doneCurrent();
    bool isCurrent() const;

    // GL_RENDERER of this context (made current for the question).
    QString rendererName();
    // The largest side of a rectangle texture in this context, 0 when it cannot be made current.
    int maxRectangleTextureSize();

    SharedContext(const SharedContext&) = delete;
    SharedContext& operator=(const SharedContext&) = delete;

private:
    SharedContext(QOpenGLContext* context, QOffscreenSurface* surface);
    ~SharedContext() = default;

    QOpenGLContext* m_context;
    QOffscreenSurface* m_surface;
};

} // namespace platform::gl
