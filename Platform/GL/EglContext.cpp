/*
 * Creates OpenGL 3.3 core contexts on a surfaceless EGL display, so GL work can run with no window
 * or screen. One display is set up lazily for the whole process, and a mutex-guarded registry maps
 * each context made here to its share group, which is identified by the group's first context. The
 * resource collector deletes pending objects whenever one of these contexts becomes current, and
 * on destruction it is told which context went away and whether that context was the last of its
 * group.
 */
#include "EglContext.h"

#include "ResourceCollector.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <QOpenGLContext>

#include <map>
#include <mutex>

namespace platform::gl {

namespace {

// One surfaceless display for the process. It is initialised once and never terminated:
// terminating it would pull the rug from under contexts that other owners still hold.
struct SurfacelessDisplay {
    EGLDisplay display = EGL_NO_DISPLAY;
    // Why the display could not be set up; it is set only when display is EGL_NO_DISPLAY.
    QString error;
};

const SurfacelessDisplay& surfacelessDisplay() {
    // A function-local static is initialised once and thread-safely; a failure is stored as well,
    // so later calls return the same error without trying again.
    static const SurfacelessDisplay instance = [] {
        SurfacelessDisplay result;
        // Querying EGL_NO_DISPLAY returns the client extensions, which must be checked before a
        // platform display is requested.
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!clientExtensions || !QByteArray(clientExtensions).contains("EGL_MESA_platform_surfaceless")) {
            result.error = QStringLiteral("EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)");
            return result;
        }
        // The extension entry point is looked up at run time through eglGetProcAddress.
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay) {
            result.error = QStringLiteral("EGL lacks eglGetPlatformDisplayEXT");
            return result;
        }
        EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0;
        EGLint minor = 0;
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
            result.error = QStringLiteral("the surfaceless EGL display cannot be initialised (EGL error 0x%1)")
                               .arg(eglGetError(), 0, 16);
            return result;
        }
        const QByteArray extensions = eglQueryString(display, EGL_EXTENSIONS);
        // create() needs both: it binds no surface and passes EGL_NO_CONFIG_KHR instead of a
        // config.
        if (!extensions.contains("EGL_KHR_surfaceless_context") || !extensions.contains("EGL_KHR_no_config_context")) {
            result.error = QStringLiteral("the EGL display lacks surfaceless or configless contexts");
            return result;
        }
        result.display = display;
        return result;
    }();
    return instance;
}

// Which share group every context made here belongs to.
std::mutex registryMutex;
std::map<void*, void*>& shareGroups() {
    // Maps each native context to its share group; registryMutex guards all access to it.
    static std::map<void*, void*> groups;
    return groups;
}

} // namespace

std::unique_ptr<EglContext> EglContext::create(const EglContext* shareWith, QString* error) {
    const SurfacelessDisplay& surfaceless = surfacelessDisplay();
    if (surfaceless.display == EGL_NO_DISPLAY) {
        if (error) {
            *error = surfaceless.error;
        }
        return nullptr;
    }
    // EGL binds the API per thread, so it is bound on every create() rather than once.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        if (error) {
            *error = QStringLiteral("EGL refuses the desktop OpenGL API");
        }
        return nullptr;
    }
    const EGLint attributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    // Sharing with another context puts the new context into that context's group.
    EGLContext share = shareWith ? static_cast<EGLContext>(shareWith->m_context) : EGL_NO_CONTEXT;
    EGLContext context = eglCreateContext(surfaceless.display, EGL_NO_CONFIG_KHR, share, attributes);
    if (context == EGL_NO_CONTEXT) {
        if (error) {
            *error =
                QStringLiteral("EGL refuses an OpenGL 3.3 core context (EGL error 0x%1)").arg(eglGetError(), 0, 16);
        }
        return nullptr;
    }
    // A context made without a partner starts its own group, identified by its own handle.
    void* group = shareWith ? shareWith->m_shareGroup : context;
    {
        std::lock_guard lock(registryMutex);
        shareGroups()[context] = group;
    }
    return std::unique_ptr<EglContext>(new EglContext(context, group));
}

EglContext::EglContext(void* context, void* shareGroup) : m_context(context), m_shareGroup(shareGroup) {}

EglContext::~EglContext() {
    const EGLDisplay display = surfacelessDisplay().display;
    // Objects released elsewhere and still waiting for this context are deleted now, while
    // it can still be made current; then the collector forgets it.
    void* previous = currentNativeContext();
    const bool wasCurrent = previous == m_context;
    if (wasCurrent || (previous == nullptr && !QOpenGLContext::currentContext() && makeCurrent())) {
        ResourceCollector::collect();
    }
    // The scan runs after this context's entry is erased, so any remaining entry with the same
    // group means other contexts still share its objects.
    bool lastOfGroup = true;
    {
        std::lock_guard lock(registryMutex);
        shareGroups().erase(m_context);
        for (const auto& [context, group] : shareGroups()) {
            if (group == m_shareGroup) {
                lastOfGroup = false;
            }
        }
    }
    ResourceCollector::forgetContext(m_context, m_shareGroup, lastOfGroup);
    // makeCurrent above may have made this context current; it is released before destruction, so
    // the thread is left with nothing current.
    if (isCurrent()) {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroyContext(display, static_cast<EGLContext>(m_context));
}

bool EglContext::makeCurrent() {
    // A current Qt context is released first, because currentContextHandle prefers it and would
    // otherwise not report this context.
    if (QOpenGLContext* qt = QOpenGLContext::currentContext()) {
        qt->doneCurrent();
    }
    if (!eglMakeCurrent(surfacelessDisplay().display, EGL_NO_SURFACE, EGL_NO_SURFACE,
                        static_cast<EGLContext>(m_context))) {
        return false;
    }
    // Every time this context becomes current, objects released while it was not current are
    // deleted.
    ResourceCollector::collect();
    return true;
}

void EglContext::doneCurrent() {
    if (isCurrent()) {
        eglMakeCurrent(surfacelessDisplay().display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
}

bool EglContext::isCurrent() const { return eglGetCurrentContext() == static_cast<EGLContext>(m_context); }

void* EglContext::currentNativeContext() {
    EGLContext context = eglGetCurrentContext();
    // Returns null instead of EGL_NO_CONTEXT, to match what currentContextHandle reports.
    return context == EGL_NO_CONTEXT ? nullptr : context;
}

void EglContext::releaseCurrent() {
    if (eglGetCurrentContext() != EGL_NO_CONTEXT) {
        // Uses the current display rather than the surfaceless one, so it also releases a context
        // current on another display.
        eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
}

void* EglContext::shareGroupOf(void* nativeContext) {
    std::lock_guard lock(registryMutex);
    const auto it = shareGroups().find(nativeContext);
    // A context not made here counts as its own share group.
    return it == shareGroups().end() ? nativeContext : it->second;
}

} // namespace platform::gl
