#pragma once

namespace imaging {

// A colour with straight (not premultiplied) components in [0, 1]. There is no colour
// management: components are the encoded device values, as the 8-bit pixels hold them.
struct Color {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 1;
    bool operator==(const Color&) const = default;
};

// Four floats: a row of a colour matrix, a bias, or a 2-D position in its first two.
struct Vector4 {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;
    bool operator==(const Vector4&) const = default;
};

} // namespace imaging
