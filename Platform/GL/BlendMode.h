#pragma once

#include <array>

namespace platform::gl {

// How a drawn quad combines with what the target already holds.
enum class BlendMode {
    // (one, zero): the quad replaces the destination, alpha included — the drawing alpha −1,
    // "an opaque copy".
    Copy,
    // Colour (source alpha, one minus source alpha), alpha (one, one): straight colour blended
    // by the quad's alpha, the destination alpha only grows.
    SourceAlpha,
    // Colour (constant alpha, one minus constant alpha) with the blend colour (1, 1, 1, a),
    // alpha (one, one): the constant decides, whatever the picture's own alpha.
    ConstantAlpha,
    // (one, one minus source alpha) for colour and alpha: source-over of premultiplied colour.
    PremultipliedOver,
};

// Sets the GL blend state for the mode (blending enabled).
void applyBlendMode(BlendMode mode, float constantAlpha = 1.0f);

// What a textured quad is drawn with: a colour that multiplies every texel (the "modulate"
// texture environment), a blend mode, the constant alpha of BlendMode::ConstantAlpha and the
// sampling filter.
struct QuadPaint {
    std::array<float, 4> modulation{1.0f, 1.0f, 1.0f, 1.0f};
    BlendMode blend = BlendMode::Copy;
    float constantAlpha = 1.0f;
    bool linearFiltering = true;
};

// The drawing alpha of textures whose pixels live in memory and of off-screen buffers: −1 is
// an opaque copy (Copy, white); any other alpha a blends the picture by its own alpha times a
// (SourceAlpha, modulation (1, 1, 1, a)).
QuadPaint paintForAlpha(float alpha);
// The drawing alpha of live (filtered) pictures: −1 is an opaque copy; with the chroma key on
// the keyed picture's own alpha decides and a does not apply (SourceAlpha, white); with it off
// a decides (ConstantAlpha a).
QuadPaint paintForKeyedAlpha(float alpha, bool keyed);

} // namespace platform::gl
