#include "EglContext.h"
#include "Framebuffer.h"
#include "GLTestContext.h"
#include "ResourceCollector.h"
#include "Texture.h"

#include <gtest/gtest.h>

#include <QOpenGLContext>

#include <thread>

using namespace platform::gl;
using namespace platform::gl::testing;

namespace {

class ResourceCollectorTest : public GLEachContextTest {};

// A texture dropped on a thread without its context is not deleted there (that would delete
// whatever that thread's context calls by the same name) and not leaked: its name waits until
// its context collects.
TEST_P(ResourceCollectorTest, DefersDeletionsMadeOnOtherThreads) {
    ResourceCollector::collect();
    const std::size_t before = ResourceCollector::pendingCount();
    auto texture = std::make_unique<Texture>(Texture::create(QSize(8, 8)));
    const GLuint name = texture->id();
    ASSERT_TRUE(glIsTexture(name));
    std::thread([&texture] { texture.reset(); }).join();
    EXPECT_EQ(ResourceCollector::pendingCount(), before + 1);
    EXPECT_TRUE(glIsTexture(name)) << "deleted without its context";
    ResourceCollector::collect();
    EXPECT_EQ(ResourceCollector::pendingCount(), before);
    EXPECT_FALSE(glIsTexture(name));
}

TEST_P(ResourceCollectorTest, DeletesAtOnceWhereItsContextIsCurrent) {
    const std::size_t before = ResourceCollector::pendingCount();
    GLuint textureName = 0;
    GLuint framebufferName = 0;
    {
        Framebuffer framebuffer = Framebuffer::create(QSize(4, 4));
        textureName = framebuffer.texture().id();
        framebufferName = framebuffer.id();
        ASSERT_TRUE(glIsFramebuffer(framebufferName));
    }
    EXPECT_EQ(ResourceCollector::pendingCount(), before);
    EXPECT_FALSE(glIsTexture(textureName));
    EXPECT_FALSE(glIsFramebuffer(framebufferName));
}

INSTANTIATE_TEST_SUITE_P(Contexts, ResourceCollectorTest, allContextKinds(), contextKindParamName);

// Within one share group a texture may go wherever a sibling context is current, a
// framebuffer only in its own context; a dying context takes its own entries along.
TEST(ResourceCollectorEgl, SharedAndPerContextObjects) {
    if (QOpenGLContext* qt = QOpenGLContext::currentContext()) {
        qt->doneCurrent();
    }
    QString why;
    std::unique_ptr<EglContext> owner = EglContext::create(nullptr, &why);
    if (!owner) {
        FAIL() << "no OpenGL context (scripts/install-deps installs Mesa): " << why.toStdString();
    }
    std::unique_ptr<EglContext> sibling = EglContext::create(owner.get(), &why);
    ASSERT_NE(sibling, nullptr);
    ASSERT_TRUE(owner->makeCurrent());
    ResourceCollector::collect();
    const std::size_t before = ResourceCollector::pendingCount();
    auto framebuffer = std::make_unique<Framebuffer>(Framebuffer::create(QSize(4, 4)));
    const GLuint textureName = framebuffer->texture().id();
    ASSERT_TRUE(sibling->makeCurrent());
    framebuffer.reset();
    EXPECT_FALSE(glIsTexture(textureName)) << "the sibling may delete a shared texture";
    EXPECT_EQ(ResourceCollector::pendingCount(), before + 1) << "the framebuffer waits for its own context";

    // Destroying the owner deletes what it still owes.
    sibling->doneCurrent();
    owner.reset();
    EXPECT_EQ(ResourceCollector::pendingCount(), before);
}

} // namespace
