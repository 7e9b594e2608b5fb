#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <memory>

namespace platform::gl {
class EglContext;
class SharedContext;
} // namespace platform::gl

namespace platform::gl::testing {

// Where a test's OpenGL context comes from: the application's shared Qt context (needs a GUI
// application on a platform with OpenGL: xcb under Xvfb in CI), or a bare EGL context on
// Mesa's surfaceless platform (no X server at all).
enum class ContextKind { Qt, EglSurfaceless };

const char* contextKindName(ContextKind kind);

// A context made current on the calling thread for the life of the object.
class GLTestContext {
public:
    // Null, with the reason in *whyNot, when that kind of context cannot be had here.
    static std::unique_ptr<GLTestContext> make(ContextKind kind, QString* whyNot = nullptr);
    // FW_GL_CONTEXT=qt or =egl decides; otherwise Qt's shared context where a GUI application
    // with OpenGL runs, else EGL surfaceless.
    static std::unique_ptr<GLTestContext> makeDefault(QString* whyNot = nullptr);
    ~GLTestContext();

    GLTestContext(const GLTestContext&) = delete;
    GLTestContext& operator=(const GLTestContext&) = delete;

    ContextKind kind() const { return m_kind; }
    bool makeCurrent();

private:
    GLTestContext(ContextKind kind, SharedContext* shared, std::unique_ptr<EglContext> egl);

    ContextKind m_kind;
    SharedContext* m_shared = nullptr;
    std::unique_ptr<EglContext> m_egl;
};

// A test with a current context of the default kind; failed, with the reason, where none can
// be made (scripts/install-deps installs Mesa, which gives every kind).
class GLTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    GLTestContext& glContext() { return *m_context; }

private:
    std::unique_ptr<GLTestContext> m_context;
};

// A test run once per context kind (INSTANTIATE_TEST_SUITE_P with allContextKinds()); each
// run fails, with the reason, where its kind cannot be had.
class GLEachContextTest : public ::testing::TestWithParam<ContextKind> {
protected:
    void SetUp() override;
    void TearDown() override;
    GLTestContext& glContext() { return *m_context; }

private:
    std::unique_ptr<GLTestContext> m_context;
};

::testing::internal::ParamGenerator<ContextKind> allContextKinds();
std::string contextKindParamName(const ::testing::TestParamInfo<ContextKind>& info);

} // namespace platform::gl::testing
