/*
 * Builds a linked program from vertex and fragment GLSL source in the current context and looks up
 * its uniform locations. Each GL name is wrapped in a GLObject the moment it is made, so every
 * early return drops it and the collector deletes it or queues it. build() compiles both stages,
 * links, then detaches the shaders, which die with their GLObjects at the end of the call;
 * uniform() caches one location per name for the life of the program.
 */
#include "ShaderProgram.h"

#include "ContextInfo.h"
#include "GLError.h"

namespace platform::gl {

namespace {

QByteArray shaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // At least one byte, so data() points into a real buffer even when the driver reports no log.
    QByteArray log(std::max(length, 1), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    return log.trimmed();
}

QByteArray programLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    QByteArray log(std::max(length, 1), '\0');
    glGetProgramInfoLog(program, length, nullptr, log.data());
    return log.trimmed();
}

GLObject compile(GLenum stage, const QByteArray& source, Error* error) {
    // Wrapped before anything can fail, so the {} return below drops the shader and releases its
    // name.
    GLObject shader(ObjectKind::Shader, glCreateShader(stage));
    const char* text = source.constData();
    const GLint length = GLint(source.size());
    glShaderSource(shader.name(), 1, &text, &length);
    glCompileShader(shader.name());
    GLint ok = GL_FALSE;
    glGetShaderiv(shader.name(), GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Any stage other than GL_VERTEX_SHADER is named fragment in the message.
        setGLError(error, ShaderError,
                   QStringLiteral("the %1 shader does not compile: %2")
                       .arg(stage == GL_VERTEX_SHADER ? QStringLiteral("vertex") : QStringLiteral("fragment"),
                            QString::fromUtf8(shaderLog(shader.name()))));
        return {};
    }
    return shader;
}

} // namespace

ShaderProgram::ShaderProgram(GLObject program) : m_program(std::move(program)) {}

ShaderProgram ShaderProgram::build(const QByteArray& vertexSource, const QByteArray& fragmentSource, Error* error) {
    if (!hasCurrentContext()) {
        setGLError(error, NoContextError, QStringLiteral("no OpenGL context is current"));
        return {};
    }
    GLObject vertex = compile(GL_VERTEX_SHADER, vertexSource, error);
    if (!vertex) {
        return {};
    }
    GLObject fragment = compile(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (!fragment) {
        return {};
    }
    GLObject program(ObjectKind::Program, glCreateProgram());
    glAttachShader(program.name(), vertex.name());
    glAttachShader(program.name(), fragment.name());
    glLinkProgram(program.name());
    GLint ok = GL_FALSE;
    glGetProgramiv(program.name(), GL_LINK_STATUS, &ok);
    // Detached only after the status is read; the link result stays in the program, and the
    // shaders are deleted when vertex and fragment leave scope.
    glDetachShader(program.name(), vertex.name());
    glDetachShader(program.name(), fragment.name());
    if (!ok) {
        // The log is read while program still owns its name; the return then drops the program.
        setGLError(error, ShaderError,
                   QStringLiteral("the program does not link: %1").arg(QString::fromUtf8(programLog(program.name()))));
        return {};
    }
    return ShaderProgram(std::move(program));
}

GLint ShaderProgram::uniform(const char* name) const {
    const QByteArray key(name);
    auto it = m_uniforms.constFind(key);
    if (it != m_uniforms.constEnd()) {
        return *it;
    }
    const GLint location = glGetUniformLocation(id(), name);
    // Misses are cached too: a name the program lacks goes to the driver once, then answers -1
    // from the cache.
    m_uniforms.insert(key, location);
    return location;
}

} // namespace platform::gl
