#pragma once

#include "Error.h"
#include "GLHeaders.h"
#include "ResourceCollector.h"

#include <QByteArray>
#include <QHash>

namespace platform::gl {

// A linked GLSL program (vertex and fragment shader). Programs are shared across the contexts
// of a share group; attribute locations are fixed in the sources (layout(location = n)).
class ShaderProgram {
public:
    ShaderProgram() = default;
    // Compiles and links in the current context. Null, with the compiler's log in the error,
    // when a shader does not compile or the program does not link.
    static ShaderProgram build(const QByteArray& vertexSource, const QByteArray& fragmentSource,
                               Error* error = nullptr);

    bool isNull() const { return !m_program; }
    GLuint id() const { return m_program.name(); }
    void use() const { glUseProgram(id()); }
    // The location of a uniform (cached), -1 when the program has none of that name.
    GLint uniform(const char* name) const;

private:
    explicit ShaderProgram(GLObject program);

    GLObject m_program;
    mutable QHash<QByteArray, GLint> m_uniforms;
};

} // namespace platform::gl
