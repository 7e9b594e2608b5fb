/*
 * Tests the platform's OpenGL setup: the requested surface format, the application-wide share
 * configuration, and the shared Qt context. For the shared context it checks that it is one object
 * across threads, its version and limits, texture sharing with a view's context, and switching
 * with a bare EGL context. It also covers EGL share groups and what the context queries answer
 * when no context is current. The shared-context tests get a Qt-kind GLTestContext made per test
 * by their fixture; the other tests make or clear contexts themselves. A namespace-scope
 * initializer calls configureApplication during static initialization.
 */
#include "ContextInfo.h"
#include "EglContext.h"
#include "Framebuffer.h"
#include "GLError.h"
#include "GLTestContext.h"
#include "GLTestHelpers.h"
#include "SharedContext.h"
#include "SurfaceFormat.h"
#include "Texture.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <thread>
#include <vector>

using namespace platform::gl;
using namespace platform::gl::testing;
using imaging::PixelLayout;

namespace {

// Views share textures with the shared context only when the process asked for one share
// group before the application object was made, as the program's main() does.
const bool applicationConfigured = configureApplication();

// Expected: OpenGL 3.3 core profile, 8-bit red and alpha, no depth, stencil or multisampling,
// double-buffered, with a swap interval of 1.
TEST(SurfaceFormat, IsCoreRgba8WithoutDepthAndSyncedToTheDisplay) {
    const QSurfaceFormat format = basicSurfaceFormat();
    EXPECT_EQ(format.majorVersion(), 3);
    EXPECT_EQ(format.minorVersion(), 3);
    EXPECT_EQ(format.profile(), QSurfaceFormat::CoreProfile);
    EXPECT_EQ(format.redBufferSize(), 8);
    EXPECT_EQ(format.alphaBufferSize(), 8);
    EXPECT_EQ(format.depthBufferSize(), 0);
    EXPECT_EQ(format.stencilBufferSize(), 0);
    EXPECT_EQ(format.samples(), 0);
    EXPECT_EQ(format.swapBehavior(), QSurfaceFormat::DoubleBuffer);
    EXPECT_EQ(format.swapInterval(), 1);
}

TEST(SurfaceFormat, ConfiguringTooLateIsRefused) {
    // The static call already succeeded, so the share-contexts attribute must be on. A second
    // call, now that the application object exists, must return false.
    ASSERT_TRUE(applicationConfigured) << "the static configuration ran before the application object";
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
    EXPECT_FALSE(configureApplication());
}

class SharedContextTest : public ::testing::Test {
protected:
    // Each test starts with the shared context current on the main thread. If it cannot be had,
    // the body is skipped.
    void SetUp() override {
        QString why;
        m_context = GLTestContext::make(ContextKind::Qt, &why);
        if (!m_context) {
            FAIL() << "no OpenGL context (scripts/install-deps installs Mesa): " << why.toStdString();
        }
    }
    std::unique_ptr<GLTestContext> m_context;
};

TEST_F(SharedContextTest, ThreadsAskingAtOnceGetTheSameObject) {
    SharedContext* mine = SharedContext::instance();
    ASSERT_NE(mine, nullptr);
    std::vector<SharedContext*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // Each thread writes only its own slot i, so the vector needs no lock. Every slot must end
        // up holding the same pointer as the main thread's.
        threads.emplace_back([&seen, i] { seen[i] = SharedContext::instance(); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (SharedContext* other : seen) {
        EXPECT_EQ(other, mine);
    }
}

TEST_F(SharedContextTest, IsCoreThreeThreeWithLargeRectangleTextures) {
    SharedContext* shared = SharedContext::instance();
    ASSERT_NE(shared, nullptr);
    const QSurfaceFormat format = shared->context()->format();
    // major × 10 + minor folds the version into one number: 3.3 gives 33 and 4.6 gives 46, so any
    // version from 3.3 up passes.
    EXPECT_GE(format.majorVersion() * 10 + format.minorVersion(), 33);
    EXPECT_EQ(format.profile(), QSurfaceFormat::CoreProfile);
    EXPECT_FALSE(shared->rendererName().isEmpty());
    EXPECT_GE(shared->maxRectangleTextureSize(), 4096);
    // Current because the fixture's make made it so.
    EXPECT_TRUE(shared->isCurrent());
}

// A texture filled in the shared context is read in another context of the application's
// share group — what every view of the program does with the textures it draws.
TEST_F(SharedContextTest, ViewContextsSeeItsTextures) {
    SharedContext* shared = SharedContext::instance();
    ASSERT_NE(shared, nullptr);
    // Qt provides a global share context once AA_ShareOpenGLContexts is set, which the static
    // configuration did.
    ASSERT_NE(QOpenGLContext::globalShareContext(), nullptr);
    const imaging::Bitmap picture = randomBitmap(6, 4, PixelLayout::BGRA, 7);
    Texture texture = Texture::create(QSize(6, 4));
    ASSERT_FALSE(texture.isNull());
    ASSERT_TRUE(texture.upload(picture));
    // glFinish makes the upload complete before a different context samples the texture. Commands
    // from one context are not ordered against another's without it.
    glFinish();

    // A context made the way QOpenGLWidget makes its own.
    QOpenGLContext view;
    view.setFormat(basicSurfaceFormat());
    view.setShareContext(QOpenGLContext::globalShareContext());
    ASSERT_TRUE(view.create());
    EXPECT_TRUE(QOpenGLContext::areSharing(&view, shared->context()));
    // A QOpenGLContext needs a surface to become current; an offscreen surface in the view's
    // format gives one without a window.
    QOffscreenSurface surface;
    surface.setFormat(view.format());
    surface.create();
    ASSERT_TRUE(view.makeCurrent(&surface));
    // Tolerance 0: an opaque copy with nearest sampling must return the uploaded bytes exactly.
    EXPECT_TRUE(pixelsNear(drawAndRead(texture, PixelLayout::BGRA), picture, 0));
    view.doneCurrent();
    // Leaves the shared context current again, the state the fixture's context expects at
    // teardown.
    ASSERT_TRUE(shared->makeCurrent());
}

// Switching between a bare EGL context and the shared context on one thread works both ways.
TEST_F(SharedContextTest, TakesOverFromABareEglContext) {
    QString why;
    std::unique_ptr<EglContext> egl = EglContext::create(nullptr, &why);
    if (!egl) {
        FAIL() << "no OpenGL context (scripts/install-deps installs Mesa): " << why.toStdString();
    }
    ASSERT_TRUE(egl->makeCurrent());
    // Each makeCurrent must take the thread over from the other context, in both directions, and
    // the one displaced must report not current.
    EXPECT_EQ(currentContextHandle(), egl->nativeHandle());
    SharedContext* shared = SharedContext::instance();
    ASSERT_TRUE(shared->makeCurrent());
    EXPECT_EQ(currentContextHandle(), shared->context());
    EXPECT_FALSE(egl->isCurrent());
    ASSERT_TRUE(egl->makeCurrent());
    EXPECT_EQ(currentContextHandle(), egl->nativeHandle());
    EXPECT_FALSE(shared->isCurrent());
    // Ends with the shared context current, as the fixture expects.
    ASSERT_TRUE(shared->makeCurrent());
}

TEST(EglContext, ContextsOfOneShareGroupSeeEachOthersTextures) {
    QString why;
    std::unique_ptr<EglContext> first = EglContext::create(nullptr, &why);
    if (!first) {
        FAIL() << "no OpenGL context (scripts/install-deps installs Mesa): " << why.toStdString();
    }
    // Made with first as its share parent, so both must report the same share group. A context
    // made with a null parent must report a different one.
    std::unique_ptr<EglContext> second = EglContext::create(first.get(), &why);
    ASSERT_NE(second, nullptr) << why.toStdString();
    EXPECT_EQ(second->shareGroup(), first->shareGroup());
    std::unique_ptr<EglContext> stranger = EglContext::create(nullptr, &why);
    ASSERT_NE(stranger, nullptr);
    EXPECT_NE(stranger->shareGroup(), first->shareGroup());

    ASSERT_TRUE(first->makeCurrent());
    EXPECT_TRUE(rendererName().size() > 0);
    // Accepts a version string that names the core profile or that begins with a major version of
    // 3 or 4.
    EXPECT_TRUE(versionString().contains(QLatin1String("Core Profile")) || versionString().startsWith('3')
                || versionString().startsWith('4'))
        << versionString().toStdString();
    const imaging::Bitmap picture = randomBitmap(3, 5, PixelLayout::RGBA, 11);
    Texture texture = Texture::create(QSize(3, 5));
    // The texture is filled while first is current and read below while second is current, which
    // works only through their common share group.
    ASSERT_TRUE(texture.upload(picture));
    glFinish();

    ASSERT_TRUE(second->makeCurrent());
    EXPECT_EQ(EglContext::currentNativeContext(), second->nativeHandle());
    EXPECT_TRUE(pixelsNear(drawAndRead(texture, PixelLayout::RGBA), picture, 0));
    second->doneCurrent();
    // After doneCurrent nothing may be current on this thread.
    EXPECT_FALSE(hasCurrentContext());
}

TEST(ContextInfo, AnswersNothingWithoutAContext) {
    // Make sure nothing is current on this thread.
    if (QOpenGLContext* qt = QOpenGLContext::currentContext()) {
        qt->doneCurrent();
    }
    // The checks run on a new thread where no context has been made current. Each query must give
    // its empty answer: an empty name, size 0, no extension and GL_NO_ERROR. Texture creation must
    // fail with NoContextError.
    std::thread([] {
        EXPECT_FALSE(hasCurrentContext());
        EXPECT_TRUE(rendererName().isEmpty());
        EXPECT_EQ(maxRectangleTextureSize(), 0);
        EXPECT_FALSE(hasExtension("GL_ARB_texture_rectangle"));
        EXPECT_EQ(reportError("nothing"), GLenum(GL_NO_ERROR));
        platform::Error error;
        EXPECT_TRUE(Texture::create(QSize(4, 4), TextureTarget::Rectangle, &error).isNull());
        EXPECT_EQ(error.code(), NoContextError);
    }).join();
}

TEST(ContextInfo, NamesErrors) {
    EXPECT_STREQ(errorName(GL_INVALID_OPERATION), "GL_INVALID_OPERATION");
    EXPECT_STREQ(errorName(GL_OUT_OF_MEMORY), "GL_OUT_OF_MEMORY");
    // A value that names no GL error gets the fixed fallback text.
    EXPECT_STREQ(errorName(0x1234), "unknown GL error");
}

} // namespace
