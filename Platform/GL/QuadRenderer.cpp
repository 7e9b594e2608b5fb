/*
 * Builds three programs from one vertex shader and one fragment source that is selected by a
 * #define: rectangle-texture, 2D-texture and solid colour. drawTexture() and fill() set the
 * uniforms, texture and blending, then hand four corners and their texel coordinates to draw().
 * draw() uploads the corners into the single vertex buffer and draws them as a triangle fan.
 * initialize() must succeed in the current context before any drawing call does anything.
 */
#include "QuadRenderer.h"

#include "ContextInfo.h"
#include "GLError.h"
#include "Texture.h"

namespace platform::gl {

namespace {

// texelScale turns texel coordinates into what the sampler needs. For example, texel 128 on a
// 256-wide 2D texture gives 0.5, while rectangle textures get a scale of 1.
const char* const vertexSource = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texel;
uniform mat4 projection;
uniform vec2 texelScale;
out vec2 coordinate;
void main()
{
    coordinate = texel * texelScale;
    gl_Position = projection * vec4(position, 0.0, 1.0);
}
)";

// A premultiplied texel is straightened before modulation, and a texel with alpha 0 becomes black.
// For example, (0.25, 0, 0, 0.5) becomes (0.5, 0, 0, 0.5).
const char* const fragmentSource = R"(
uniform vec4 modulation;
uniform bool straightenInput;
uniform bool premultiplyOutput;
in vec2 coordinate;
out vec4 fragment;
#if defined(SOLID)
void main()
{
    vec4 colour = modulation;
    if (premultiplyOutput) colour.rgb *= colour.a;
    fragment = colour;
}
#else
#if defined(RECTANGLE)
uniform sampler2DRect picture;
#else
uniform sampler2D picture;
#endif
void main()
{
    vec4 texel = texture(picture, coordinate);
    if (straightenInput) texel.rgb = texel.a > 0.0 ? texel.rgb / texel.a : vec3(0.0);
    vec4 colour = texel * modulation;
    if (premultiplyOutput) colour.rgb *= colour.a;
    fragment = colour;
}
#endif
)";

QByteArray fragmentFor(const char* define) {
    // #version must come first in GLSL, so it is prepended ahead of the define rather than kept in
    // the shared source. TWO_D is tested nowhere, so it falls to sampler2D.
    return QByteArray("#version 330 core\n#define ") + define + "\n" + fragmentSource;
}

} // namespace

bool QuadRenderer::initialize(Error* error) {
    if (isInitialized()) {
        return true;
    }
    if (!hasCurrentContext()) {
        return setGLError(error, NoContextError, QStringLiteral("no OpenGL context is current"));
    }
    const char* defines[VariantCount] = {"RECTANGLE", "TWO_D", "SOLID"};
    for (int v = 0; v < VariantCount; ++v) {
        m_programs[v] = ShaderProgram::build(vertexSource, fragmentFor(defines[v]), error);
        if (m_programs[v].isNull()) {
            return false;
        }
        m_programs[v].use();
        // The sampler is bound to unit 0 once here, and drawTexture always activates GL_TEXTURE0.
        glUniform1i(m_programs[v].uniform("picture"), 0);
    }
    glUseProgram(0);

    // The caller's vertex array and array buffer bindings are saved and restored, so
    // initialization leaves them unchanged.
    GLint previousArray = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousArray);
    GLint previousBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousBuffer);
    GLuint names[2] = {0, 0};
    glGenBuffers(1, &names[0]);
    m_vertexBuffer = GLObject(ObjectKind::Buffer, names[0]);
    glGenVertexArrays(1, &names[1]);
    GLObject vertexArray(ObjectKind::VertexArray, names[1]);
    glBindVertexArray(vertexArray.name());
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer.name());
    // Room for four vertices of x, y, u, v: a 16-byte stride, with the texel pair at byte offset
    // 8.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(16 * sizeof(float)), nullptr, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), reinterpret_cast<void*>(2 * sizeof(float)));
    glBindVertexArray(GLuint(previousArray));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(previousBuffer));
    if (const GLenum code = reportError("QuadRenderer::initialize")) {
        return setGLError(error, int(code), QStringLiteral("OpenGL refuses the quad's vertex storage"));
    }
    // Stored last because isInitialized() tests it. On failure the local vertex array is released,
    // and a later initialize() builds everything again.
    m_vertexArray = std::move(vertexArray);
    return true;
}

void QuadRenderer::drawTexture(const Texture& texture, const Quad& destination, const QRectF& source,
                               const QuadPaint& paint) {
    if (!isInitialized() || texture.isNull()) {
        return;
    }
    const Variant variant = texture.target() == TextureTarget::Rectangle ? Rectangle : TwoD;
    const ShaderProgram& program = m_programs[variant];
    program.use();
    const bool premultipliedOut = paint.blend == BlendMode::PremultipliedOver;
    glUniform4f(program.uniform("modulation"), paint.modulation[0], paint.modulation[1], paint.modulation[2],
                paint.modulation[3]);
    glUniform1i(program.uniform("straightenInput"), texture.isPremultiplied() ? 1 : 0);
    glUniform1i(program.uniform("premultiplyOutput"), premultipliedOut ? 1 : 0);
    if (variant == TwoD) {
        // Example: a 2D texture 200 texels wide gets an x scale of 0.005, so source.right() = 200
        // samples at 1.0.
        glUniform2f(program.uniform("texelScale"), 1.0f / float(texture.width()), 1.0f / float(texture.height()));
    } else {
        glUniform2f(program.uniform("texelScale"), 1.0f, 1.0f);
    }
    glActiveTexture(GL_TEXTURE0);
    texture.bind();
    const GLint filter = paint.linearFiltering ? GL_LINEAR : GL_NEAREST;
    // Filters are texture-object state, so they are set again on every draw with this paint's
    // choice.
    glTexParameteri(texture.glTarget(), GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(texture.glTarget(), GL_TEXTURE_MAG_FILTER, filter);
    applyBlendMode(paint.blend, paint.constantAlpha);
    const auto l = float(source.left());
    const auto t = float(source.top());
    const auto r = float(source.right());
    const auto b = float(source.bottom());
    // Texel corners follow the quad's corner order: (l,t), (r,t), (r,b), (l,b).
    draw(variant, destination, {l, t, r, t, r, b, l, b});
    glDisable(GL_BLEND);
    glBindTexture(texture.glTarget(), 0);
}

void QuadRenderer::fill(const Quad& destination, const std::array<float, 4>& color, BlendMode blend,
                        float constantAlpha) {
    if (!isInitialized()) {
        return;
    }
    const ShaderProgram& program = m_programs[Solid];
    program.use();
    glUniform4f(program.uniform("modulation"), color[0], color[1], color[2], color[3]);
    glUniform1i(program.uniform("premultiplyOutput"), blend == BlendMode::PremultipliedOver ? 1 : 0);
    applyBlendMode(blend, constantAlpha);
    // The texel coordinates are zeros because the SOLID shader never reads them.
    draw(Solid, destination, {0, 0, 0, 0, 0, 0, 0, 0});
    glDisable(GL_BLEND);
}

void QuadRenderer::draw(Variant variant, const Quad& destination, const std::array<float, 8>& texels) {
    float vertices[16];
    for (int i = 0; i < 4; ++i) {
        vertices[i * 4 + 0] = float(destination.corners[i].x());
        vertices[i * 4 + 1] = float(destination.corners[i].y());
        vertices[i * 4 + 2] = texels[i * 2 + 0];
        vertices[i * 4 + 3] = texels[i * 2 + 1];
    }
    const ShaderProgram& program = m_programs[variant];
    // The projection is sent on every draw, so setProjection() takes effect from the next call.
    glUniformMatrix4fv(program.uniform("projection"), 1, GL_FALSE, m_projection.constData());
    GLint previousArray = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousArray);
    glBindVertexArray(m_vertexArray.name());
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer.name());
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(vertices), vertices);
    // A fan over corners 0–3 draws the triangles 0,1,2 and 0,2,3, which covers a tilted quad as
    // well.
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glBindVertexArray(GLuint(previousArray));
    glUseProgram(0);
}

} // namespace platform::gl
