#pragma once
// The transparency checkerboard under pictures: squares of white and grey 0.8 on a grid
// anchored at (0, 0) of the drawing coordinates, so the pattern stays put when the rectangle
// moves by whole squares. One 2×2 texture repeated by the sampler draws any rectangle with a
// single quad. Nothing is drawn for rectangles wider than 300 squares or taller than 200.
#include "Texture.h"

#include <QRectF>

class FWTOpenGLContext;

class DXCheckerboardTexture {
public:
    // Whether a rectangle of that size is drawn with squares of side `grid`.
    static bool drawsRect(const QRectF& rect, double grid);
    // Draws into rect (its origin floored) with squares of side grid.
    void drawRect(const QRectF& rect, double grid, FWTOpenGLContext& context);

private:
    platform::gl::Texture m_pattern;
};
