#pragma once

#include "BlendMode.h"
#include "Error.h"
#include "GLHeaders.h"
#include "Quad.h"
#include "ResourceCollector.h"
#include "ShaderProgram.h"

#include <QMatrix4x4>
#include <QRectF>

#include <array>

namespace platform::gl {

class Texture;

// Draws textured or plain quads with one small program: the texel colour times a modulation
// colour, blended by a BlendMode — what the system's texture, buffer and overlay drawing needs
// of OpenGL. Texture coordinates are texels (rows counted from the top of the picture) for
// both rectangle and 2D textures.
//
// Premultiplied textures are made straight before modulation, so that the blend modes meant
// for straight colour (Copy, SourceAlpha, ConstantAlpha) see straight colour; with
// PremultipliedOver the result is premultiplied again.
//
// Vertex arrays are not shared between contexts: make one renderer per context, use it only
// there.
class QuadRenderer {
public:
    QuadRenderer() = default;

    // Builds the programs and vertex storage in the current context. False with the reason
    // when the context cannot (no context, the shaders refused).
    bool initialize(Error* error = nullptr);
    bool isInitialized() const { return bool(m_vertexArray); }

    // The projection from drawing coordinates to clip space (pictureProjection() for a
    // framebuffer, windowProjection() for a window). Identity by default.
    void setProjection(const QMatrix4x4& projection) { m_projection = projection; }
    const QMatrix4x4& projection() const { return m_projection; }

    // Draws the source rectangle (texels) of the texture into the quad, texel (left, top) at
    // corner 0, (right, top) at 1, (right, bottom) at 2, (left, bottom) at 3. Blending is left
    // off afterwards.
    void drawTexture(const Texture& texture, const Quad& destination, const QRectF& source, const QuadPaint& paint);
    // Fills the quad with one straight colour.
    void fill(const Quad& destination, const std::array<float, 4>& color, BlendMode blend = BlendMode::Copy,
              float constantAlpha = 1.0f);

private:
    enum Variant { Rectangle, TwoD, Solid, VariantCount };
    void draw(Variant variant, const Quad& destination, const std::array<float, 8>& texels);

    std::array<ShaderProgram, VariantCount> m_programs;
    GLObject m_vertexArray;
    GLObject m_vertexBuffer;
    QMatrix4x4 m_projection;
};

} // namespace platform::gl
