#pragma once

#include <QString>

#include <memory>

namespace platform::gl {

// A bare OpenGL 3.3 core context on Mesa's surfaceless EGL platform: no X server, no window,
// no default framebuffer — everything draws into framebuffer objects. Tests and benchmarks use
// it where no display is wanted; the application itself uses SharedContext.
class EglContext {
public:
    // A new context, sharing textures, buffers and programs with shareWith when given. Null
    // with a reason in *error when the platform, the display or the context is refused.
    static std::unique_ptr<EglContext> create(const EglContext* shareWith = nullptr, QString* error = nullptr);
    ~EglContext();

    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    // Makes this context current on the calling thread (a Qt context current there is released
    // first, so that both layers agree on what is current) and collects the objects released
    // while it was not current.
    bool makeCurrent();
    void doneCurrent();
    bool isCurrent() const;

    // The EGLContext, and the token shared by every context of its share group.
    void* nativeHandle() const { return m_context; }
    void* shareGroup() const { return m_shareGroup; }

    // The EGLContext current on this thread, or null.
    static void* currentNativeContext();
    // Releases whatever EGL context is current on this thread (before another layer makes its
    // own context current: the GL vendor library refuses to mix them on one thread).
    static void releaseCurrent();
    // The share-group token of an EGLContext made here, or the context itself when unknown.
    static void* shareGroupOf(void* nativeContext);

private:
    EglContext(void* context, void* shareGroup);

    void* m_context;
    void* m_shareGroup;
};

} // namespace platform::gl
