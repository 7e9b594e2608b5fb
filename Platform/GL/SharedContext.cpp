/*
 * Makes and hands out the single process-wide QOpenGLContext with its own off-screen surface.
 * instance() uses double-checked creation: a lock-free acquire load returns the made object, and
 * the mutex guards making it once, on the GUI thread. A platform or driver failure is remembered
 * under the mutex, so later calls return null at once and failureReason() can report it; a missing
 * application object or a call from another thread is not remembered and may succeed on a later
 * call. makeCurrent() empties the ResourceCollector's queue each time the context becomes current.
 */
#include "SharedContext.h"

#include "ContextInfo.h"
#include "EglContext.h"
#include "ResourceCollector.h"
#include "SurfaceFormat.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QThread>
#include <QtDebug>

#include <atomic>
#include <memory>
#include <mutex>

namespace platform::gl {

namespace {

std::mutex creationMutex;
std::atomic<SharedContext*> sharedInstance{nullptr};
bool creationFailed = false; // guarded by creationMutex
QString failure;             // guarded by creationMutex

bool isGuiThread() {
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

SharedContext* SharedContext::instance() {
    if (SharedContext* existing = sharedInstance.load(std::memory_order_acquire)) {
        return existing;
    }
    // Checked again under the lock, so two threads that both missed the fast path make only one
    // context.
    std::lock_guard lock(creationMutex);
    if (SharedContext* existing = sharedInstance.load(std::memory_order_acquire)) {
        return existing;
    }
    if (creationFailed) {
        return nullptr;
    }
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Not a permanent failure: a GUI application may still be made.
        qWarning("platform::gl::SharedContext: no GUI application object; no OpenGL context can be made");
        return nullptr;
    }
    if (!isGuiThread()) {
        qWarning("platform::gl::SharedContext: the shared context must be made on the GUI thread first");
        return nullptr;
    }

    // Only platform or driver failures come through here; they set creationFailed, so no later
    // call retries.
    auto fail = [](const QString& why) -> SharedContext* {
        creationFailed = true;
        failure = why;
        qWarning("platform::gl::SharedContext: %s; nothing drawn with OpenGL will show", qPrintable(why));
        return nullptr;
    };

    if (!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts)) {
        qWarning("platform::gl::SharedContext: Qt::AA_ShareOpenGLContexts is not set "
                 "(platform::gl::configureApplication() was not called before the application object); "
                 "OpenGL views will not share textures with the shared context");
    }

    // Deliberately never freed once made: the context outlives every view and texture, and
    // destroying it after the application object is gone would crash in the platform plug-in.
    // Only a context (and surface) that failed is freed here.
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(basicSurfaceFormat());
    if (QOpenGLContext* global = QOpenGLContext::globalShareContext()) {
        context->setShareContext(global);
    }
    if (!context->create()) {
        return fail(QStringLiteral("the platform refuses an OpenGL 3.3 core context"));
    }
    const QSurfaceFormat made = context->format();
    // Versions compare as major×10+minor: 3.2 gives 32 and fails, 4.1 gives 41 and passes.
    if (made.majorVersion() * 10 + made.minorVersion() < 33) {
        return fail(QStringLiteral("the driver gives OpenGL %1.%2, below the 3.3 this program needs")
                        .arg(made.majorVersion())
                        .arg(made.minorVersion()));
    }
    auto surface = std::make_unique<QOffscreenSurface>();
    surface->setFormat(made);
    surface->create();
    // Each failure path returns while the unique_ptrs still own the context and surface, which
    // frees them.
    if (!surface->isValid() || !context->makeCurrent(surface.get())) {
        return fail(QStringLiteral("the OpenGL context cannot be made current on an off-screen surface"));
    }
    auto* shared = new SharedContext(context.release(), surface.release());
    // The release store pairs with the acquire loads above, so a thread that sees the pointer also
    // sees the finished object.
    sharedInstance.store(shared, std::memory_order_release);
    return shared;
}

QString SharedContext::failureReason() {
    std::lock_guard lock(creationMutex);
    return failure;
}

SharedContext::SharedContext(QOpenGLContext* context, QOffscreenSurface* surface)
    : m_context(context), m_surface(surface) {}

bool SharedContext::makeCurrent() {
    EglContext::releaseCurrent();
    if (!m_context->makeCurrent(m_surface)) {
        return false;
    }
    // Runs only after makeCurrent succeeds, so queued names are deleted with this context current.
    ResourceCollector::collect();
    return true;
}

void SharedContext::doneCurrent() {
    // Does nothing unless this context is current, so another context current on the thread stays
    // current.
    if (isCurrent()) {
        m_context->doneCurrent();
    }
}

bool SharedContext::isCurrent() const { return QOpenGLContext::currentContext() == m_context; }

QString SharedContext::rendererName() {
    // Makes the context current when it is not, and leaves it current afterwards.
    if (!isCurrent() && !makeCurrent()) {
        return {};
    }
    return gl::rendererName();
}

int SharedContext::maxRectangleTextureSize() {
    if (!isCurrent() && !makeCurrent()) {
        return 0;
    }
    return gl::maxRectangleTextureSize();
}

} // namespace platform::gl
