/*
 * Turns blend modes into GL blend state and chooses the quad paint for a drawing alpha, in which
 * -1 selects an opaque copy.
 */
#include "BlendMode.h"

#include "GLHeaders.h"

namespace platform::gl {

void applyBlendMode(BlendMode mode, float constantAlpha) {
    // The equation is set on every call, so the result does not depend on earlier blend state.
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    switch (mode) {
    case BlendMode::Copy:
        glBlendFunc(GL_ONE, GL_ZERO);
        break;
    case BlendMode::SourceAlpha:
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
        break;
    case BlendMode::ConstantAlpha:
        glBlendColor(1.0f, 1.0f, 1.0f, constantAlpha);
        glBlendFuncSeparate(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA, GL_ONE, GL_ONE);
        break;
    case BlendMode::PremultipliedOver:
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    }
}

QuadPaint paintForAlpha(float alpha) {
    QuadPaint paint;
    // Exact comparison: only -1 selects Copy, e.g. alpha 0.5 gives SourceAlpha with modulation (1,
    // 1, 1, 0.5).
    if (alpha == -1.0f) {
        paint.blend = BlendMode::Copy;
        return paint;
    }
    paint.blend = BlendMode::SourceAlpha;
    paint.modulation = {1.0f, 1.0f, 1.0f, alpha};
    return paint;
}

QuadPaint paintForKeyedAlpha(float alpha, bool keyed) {
    QuadPaint paint;
    if (alpha == -1.0f) {
        paint.blend = BlendMode::Copy;
        return paint;
    }
    // E.g. alpha 0.5 without the key gives ConstantAlpha with a blend colour alpha of 0.5; with
    // the key, constantAlpha is still 0.5, but SourceAlpha does not use it.
    paint.blend = keyed ? BlendMode::SourceAlpha : BlendMode::ConstantAlpha;
    paint.constantAlpha = alpha;
    return paint;
}

} // namespace platform::gl
