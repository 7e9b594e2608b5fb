#pragma once
// The drawing kit of one OpenGL context: every view, texture and buffer of the compositor
// draws through the FWTOpenGLContext of the context current at the time (the shared context,
// a view's own context, or a test's), which holds that context's quad renderer and its image
// context. The class also fronts the one process-wide shared context (platform::gl::
// SharedContext), the one surface format, and the two hardware questions.
//
// Main thread only: all GL objects of the system are made and freed on the GUI thread.
#include "FWTImageContext.h"

#include "QuadRenderer.h"

#include <QString>
#include <QSurfaceFormat>

#include <functional>
#include <memory>
#include <optional>

namespace platform::gl {
class SharedContext;
}

class FWTOpenGLContext {
public:
    // The process-wide context, made on first use. Null when the platform refuses the surface
    // format (no display, no OpenGL 3.3 core): then nothing drawn with OpenGL can show, so the
    // reason is logged and the user is told once (failureAlert).
    static platform::gl::SharedContext* globalSharedOpenGLContext();
    // The one surface format: OpenGL 3.3 core, RGBA8, no depth or stencil, swap interval 1.
    static QSurfaceFormat basicPixelFormat();
    // Who tells the user that no OpenGL context could be made (an application-modal alert by
    // default); tests install their own. Called at most once per process (resetForTesting()).
    using FailureAlert = std::function<void(const QString& reason)>;
    static void setFailureAlert(FailureAlert alert);
    static void resetFailureAlertForTesting();
    // Reports a refused shared context: logs, and alerts on the first report only.
    static void reportContextFailure(const QString& reason);

    // GL_RENDERER of the shared context with every " OpenGL Engine" removed; empty without one.
    static QString usedRendererName();
    static QString rendererNameWithoutEngineSuffix(const QString& renderer);
    // Whether this renderer is a software rasteriser (Mesa llvmpipe, softpipe, swrast), where
    // the processor evaluates image recipes faster than the GLSL evaluator.
    static bool isSoftwareRenderer(const QString& renderer);

    // A kit for the context current on the calling thread (its objects are made on first use).
    FWTOpenGLContext();
    ~FWTOpenGLContext();
    FWTOpenGLContext(const FWTOpenGLContext&) = delete;
    FWTOpenGLContext& operator=(const FWTOpenGLContext&) = delete;

    // The largest side of a rectangle texture in the current context, 0 without one.
    int maxTextureSize() const;

    // The quad renderer of this context, initialised on first use (null when it cannot be).
    platform::gl::QuadRenderer* quadRenderer();
    // The projection every drawing call of this context uses until changed (y down).
    void setProjection(const QMatrix4x4& projection);
    const QMatrix4x4& projection() const { return m_projection; }
    // Evaluates image recipes for drawing: on the processor under a software rasteriser, with
    // GLSL otherwise, unless an evaluator was chosen before the first use.
    FWTImageContext& coreImageContext();
    void setImageEvaluator(FWTImageContext::Evaluator evaluator);

private:
    platform::gl::QuadRenderer m_quadRenderer;
    bool m_quadRendererFailed = false;
    QMatrix4x4 m_projection;
    std::unique_ptr<FWTImageContext> m_imageContext;
    std::optional<FWTImageContext::Evaluator> m_chosenEvaluator;
};
