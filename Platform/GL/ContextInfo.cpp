/*
 * Answers questions about the OpenGL context current on this thread, whether Qt or an EglContext
 * made it current. Each query first checks that some context is current and returns an empty
 * string, zero or false otherwise, so no GL call is made without a context.
 */
#include "ContextInfo.h"

#include "EglContext.h"

#include <QOpenGLContext>
#include <QtDebug>

#include <cstring>

namespace platform::gl {

void* currentContextHandle() {
    // A current Qt context takes precedence over a bare EGL one.
    if (QOpenGLContext* qt = QOpenGLContext::currentContext()) {
        return qt;
    }
    return EglContext::currentNativeContext();
}

namespace {
QString glString(GLenum name) {
    if (!hasCurrentContext()) {
        return {};
    }
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? QString::fromLatin1(text) : QString();
}

int glInteger(GLenum name) {
    if (!hasCurrentContext()) {
        return 0;
    }
    // Errors left by earlier calls are drained first, so the check after glGetIntegerv reflects
    // this query alone; a name the context does not know, for example, leads to a return of 0.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint value = 0;
    glGetIntegerv(name, &value);
    return glGetError() == GL_NO_ERROR ? value : 0;
}
} // namespace

QString rendererName() { return glString(GL_RENDERER); }

QString versionString() { return glString(GL_VERSION); }

int maxTextureSize() { return glInteger(GL_MAX_TEXTURE_SIZE); }

int maxRectangleTextureSize() { return glInteger(GL_MAX_RECTANGLE_TEXTURE_SIZE); }

bool hasExtension(const char* name) {
    if (!hasCurrentContext() || name == nullptr) {
        return false;
    }
    GLint count = 0;
    // Extensions are read one at a time with glGetStringi, because the single-string GL_EXTENSIONS
    // query is not available in core profiles.
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        // The match must be exact, so a name that is only a prefix of a longer extension is not
        // accepted.
        if (extension && std::strcmp(extension, name) == 0) {
            return true;
        }
    }
    return false;
}

const char* errorName(GLenum code) {
    switch (code) {
    case GL_NO_ERROR:
        return "GL_NO_ERROR";
    case GL_INVALID_ENUM:
        return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
        return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
        return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION:
        return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY:
        return "GL_OUT_OF_MEMORY";
    case GL_STACK_UNDERFLOW:
        return "GL_STACK_UNDERFLOW";
    case GL_STACK_OVERFLOW:
        return "GL_STACK_OVERFLOW";
    default:
        return "unknown GL error";
    }
}

GLenum reportError(const char* label) {
    if (!hasCurrentContext()) {
        return GL_NO_ERROR;
    }
    // Only the first error is logged and returned, so the caller can act on it.
    const GLenum first = glGetError();
    if (first == GL_NO_ERROR) {
        return GL_NO_ERROR;
    }
    // Later errors are cleared too, so that the next caller sees only its own.
    for (int guard = 0; guard < 16 && glGetError() != GL_NO_ERROR; ++guard) {
    }
    // An absent label is logged as an empty string.
    qWarning("OpenGL Error: %s -> %s %u", label ? label : "", errorName(first), unsigned(first));
    return first;
}

} // namespace platform::gl
