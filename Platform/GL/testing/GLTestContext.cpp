/*
 * Builds an OpenGL context for a test and makes it current on the calling thread, either by
 * borrowing the application's shared Qt context or by creating a bare EGL context. When it cannot,
 * it hands back a null pointer and puts the reason in a string. make tries one kind. makeDefault
 * chooses the kind from FW_GL_CONTEXT, or tries Qt first and then EGL. The two GoogleTest fixtures
 * call these in SetUp and drop the context in TearDown. A Qt-kind object does not own the shared
 * context and only releases it on destruction; an EGL-kind object owns its context.
 */
#include "GLTestContext.h"

#include "EglContext.h"
#include "SharedContext.h"

#include <QGuiApplication>
#include <QOpenGLContext>

namespace platform::gl::testing {

const char* contextKindName(ContextKind kind) { return kind == ContextKind::Qt ? "Qt" : "EglSurfaceless"; }

GLTestContext::GLTestContext(ContextKind kind, SharedContext* shared, std::unique_ptr<EglContext> egl)
    : m_kind(kind), m_shared(shared), m_egl(std::move(egl)) {}

std::unique_ptr<GLTestContext> GLTestContext::make(ContextKind kind, QString* whyNot) {
    // Every early return goes through refuse. It writes the reason only when the caller gave
    // somewhere to put it, and it always yields an empty pointer.
    auto refuse = [whyNot](const QString& why) {
        if (whyNot) {
            *whyNot = why;
        }
        return std::unique_ptr<GLTestContext>();
    };
    if (kind == ContextKind::Qt) {
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (!app) {
            return refuse(QStringLiteral("no GUI application (a test labelled gui makes one)"));
        }
        // The offscreen platform with DISPLAY empty is refused up front, with a reason naming the
        // X server, before the shared context is asked for at all.
        if (QGuiApplication::platformName() == QLatin1String("offscreen") && qEnvironmentVariableIsEmpty("DISPLAY")) {
            return refuse(QStringLiteral("Qt's offscreen platform has no OpenGL without an X server"));
        }
        SharedContext* shared = SharedContext::instance();
        if (!shared) {
            return refuse(QStringLiteral("no shared OpenGL context: %1").arg(SharedContext::failureReason()));
        }
        // An object is handed out only once its context is current on this thread, as the class
        // promises.
        if (!shared->makeCurrent()) {
            return refuse(QStringLiteral("the shared OpenGL context cannot be made current"));
        }
        return std::unique_ptr<GLTestContext>(new GLTestContext(kind, shared, nullptr));
    }
    QString error;
    // A null first argument asks for a context with no share parent.
    std::unique_ptr<EglContext> egl = EglContext::create(nullptr, &error);
    if (!egl) {
        return refuse(error);
    }
    if (!egl->makeCurrent()) {
        return refuse(QStringLiteral("the EGL context cannot be made current"));
    }
    return std::unique_ptr<GLTestContext>(new GLTestContext(kind, nullptr, std::move(egl)));
}

std::unique_ptr<GLTestContext> GLTestContext::makeDefault(QString* whyNot) {
    const QByteArray chosen = qgetenv("FW_GL_CONTEXT").toLower();
    // The value is lowercased first, so "EGL" or "Qt" also choose. Any other value, or none, falls
    // through to trying both kinds.
    if (chosen == "egl") {
        return make(ContextKind::EglSurfaceless, whyNot);
    }
    if (chosen == "qt") {
        return make(ContextKind::Qt, whyNot);
    }
    QString qtReason;
    // The Qt reason is kept so that, if EGL fails too, the caller sees both, e.g. "no OpenGL
    // context: Qt: no GUI application ...; EGL: ...".
    if (auto context = make(ContextKind::Qt, &qtReason)) {
        return context;
    }
    QString eglReason;
    if (auto context = make(ContextKind::EglSurfaceless, &eglReason)) {
        return context;
    }
    if (whyNot) {
        *whyNot = QStringLiteral("no OpenGL context: Qt: %1; EGL: %2").arg(qtReason, eglReason);
    }
    return nullptr;
}

GLTestContext::~GLTestContext() {
    // The shared context is not owned here, so it is only released from this thread, not
    // destroyed.
    if (m_shared) {
        m_shared->doneCurrent();
    }
    // The EGL context is destroyed with m_egl.
}

// make sets exactly one of m_shared and m_egl, so when m_shared is null m_egl is the one to use.
bool GLTestContext::makeCurrent() { return m_shared ? m_shared->makeCurrent() : m_egl->makeCurrent(); }

void GLTest::SetUp() {
    QString why;
    m_context = GLTestContext::makeDefault(&why);
    if (!m_context) {
        // FAIL() in SetUp records a fatal failure and returns from SetUp. GoogleTest then skips
        // the test body but still runs TearDown, where the null pointer is reset harmlessly.
        FAIL() << "no OpenGL context (scripts/install-deps installs Mesa): " << why.toStdString();
    }
}

void GLTest::TearDown() { m_context.reset(); }

void GLEachContextTest::SetUp() {
    QString why;
    // Unlike GLTest there is no fallback: each run asks for exactly its own kind, so a missing
    // kind fails that run instead of quietly testing the other.
    m_context = GLTestContext::make(GetParam(), &why);
    if (!m_context) {
        FAIL() << "no OpenGL context (scripts/install-deps installs Mesa): " << contextKindName(GetParam()) << ": "
               << why.toStdString();
    }
}

void GLEachContextTest::TearDown() { m_context.reset(); }

::testing::internal::ParamGenerator<ContextKind> allContextKinds() {
    // The order of the values is the order in which the runs of each suite are made: Qt first,
    // then EglSurfaceless.
    return ::testing::Values(ContextKind::Qt, ContextKind::EglSurfaceless);
}

// The kind's name becomes the suffix of each run's test name, e.g.
// Contexts/TextureTest.DrawsUploadsOfEveryByteOrder/EglSurfaceless.
std::string contextKindParamName(const ::testing::TestParamInfo<ContextKind>& info) {
    return contextKindName(info.param);
}

} // namespace platform::gl::testing
