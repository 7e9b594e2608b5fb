#include "GLFusedShader.h"

namespace imaging {

namespace {

const char* const prelude = R"(#version 330 core
uniform ivec2 outputOrigin;
out vec4 result;

float inverseAlpha(float a)
{
    return a > 0.0 ? 1.0 / a : 0.0;
}

bool outside(ivec2 p, ivec4 r)
{
    return p.x < r.x || p.y < r.y || p.x >= r.x + r.z || p.y >= r.y + r.w;
}
)";

// The body of a node's function; IN0…IN2 call its inputs, U_ prefixes its uniforms. Every
// function first answers transparent black outside the node's pixels, as pixels beyond a
// picture are.
const char* body(NodeKind kind) {
    switch (kind) {
    case NodeKind::Source:
        // The uploaded picture keeps its row 0 (the top row, plane row height − 1) in texel row 0.
        return R"(uniform sampler2DRect U_picture;
uniform int U_height;
uniform bool U_premultiplied;
BODY
    vec4 c = texelFetch(U_picture, ivec2(p.x, U_height - 1 - p.y));
    if (!U_premultiplied)
        c.rgb *= c.a;
    return c;
)";
    case NodeKind::Checkerboard:
        return R"(uniform vec2 U_center;
uniform float U_width;
uniform vec4 U_colour0;
uniform vec4 U_colour1;
BODY
    vec2 q = vec2(p) + 0.5;
    int column = int(floor((q.x - U_center.x) / U_width));
    int row = int(floor((q.y - U_center.y) / U_width));
    vec4 c = ((column + row) & 1) == 0 ? U_colour0 : U_colour1;
    return vec4(c.rgb * c.a, c.a);
)";
    case NodeKind::Crop:
        return R"(BODY
    return IN0(p);
)";
    case NodeKind::Clamp:
        return R"(uniform ivec4 U_clamp;
BODY
    return IN0(clamp(p, U_clamp.xy, U_clamp.xy + U_clamp.zw - 1));
)";
    case NodeKind::AffineTransform:
        // Whole-pixel moves and mirror images only; other transforms resample in passes.
        return R"(uniform vec2 U_inverseX;
uniform vec2 U_inverseY;
uniform vec2 U_inverseT;
BODY
    vec2 c = vec2(p) + 0.5;
    return IN0(ivec2(floor(vec2(dot(U_inverseX, c), dot(U_inverseY, c)) + U_inverseT)));
)";
    case NodeKind::ColorMatrix:
        return R"(uniform vec4 U_rowR;
uniform vec4 U_rowG;
uniform vec4 U_rowB;
uniform vec4 U_rowA;
uniform vec4 U_bias;
BODY
    vec4 c = IN0(p);
    vec4 s = vec4(c.rgb * inverseAlpha(c.a), c.a);
    vec4 o = clamp(vec4(dot(U_rowR, s), dot(U_rowG, s), dot(U_rowB, s), dot(U_rowA, s)) + U_bias, 0.0, 1.0);
    return vec4(o.rgb * o.a, o.a);
)";
    case NodeKind::Gamma:
        return R"(uniform float U_power;
BODY
    vec4 c = IN0(p);
    vec3 s = c.rgb * inverseAlpha(c.a);
    vec3 g = vec3(s.r > 0.0 ? pow(s.r, U_power) : 0.0, s.g > 0.0 ? pow(s.g, U_power) : 0.0,
                  s.b > 0.0 ? pow(s.b, U_power) : 0.0);
    return vec4(g * c.a, c.a);
)";
    case NodeKind::ColorControls:
        return R"(uniform float U_saturation;
uniform float U_brightness;
uniform float U_contrast;
BODY
    vec4 c = IN0(p);
    vec3 s = c.rgb * inverseAlpha(c.a);
    float l = dot(s, vec3(0.2125, 0.7154, 0.0721));
    vec3 o = clamp((l + U_saturation * (s - l) + U_brightness - 0.5) * U_contrast + 0.5, 0.0, 1.0);
    return vec4(o * c.a, c.a);
)";
    case NodeKind::ChromaKey:
        // IN0: the picture; IN1: the original whose colours decide the key.
        return R"(uniform vec3 U_key;
uniform float U_inner;
uniform float U_outer;
BODY
    vec4 original = IN1(p);
    vec3 d = original.rgb * inverseAlpha(original.a) - U_key;
    float d2 = dot(d, d);
    float span = U_outer - U_inner;
    float ramp = span > 0.0 ? clamp((d2 - U_inner) / span, 0.0, 1.0) : 1.0;
    float k = d2 <= U_inner + 1e-7 ? 0.0 : (d2 > U_outer ? 1.0 : ramp);
    return IN0(p) * k;
)";
    case NodeKind::SourceOver:
        return R"(BODY
    vec4 foreground = IN0(p);
    return foreground + IN1(p) * (1.0 - foreground.a);
)";
    case NodeKind::FakeMiniature:
        // A: first focus point in pixels; direction: the second minus the first, over |·|·D.
        return R"(uniform vec2 U_origin;
uniform vec2 U_pointA;
uniform vec2 U_scaledDirection;
uniform bool U_sharpOnly;
BODY
    vec4 sharp = IN0(p);
    if (U_sharpOnly)
        return sharp;
    vec2 q = vec2(p) + 0.5 - U_origin - U_pointA;
    float t = min(abs(U_scaledDirection.x * q.y - U_scaledDirection.y * q.x), 1.0);
    float u = 2.0 * t;
    vec4 medium = IN1(p);
    return u < 1.0 ? mix(sharp, medium, u) : mix(medium, IN2(p), u - 1.0);
)";
    default:
        break;
    }
    return "BODY\n    return vec4(0.0);\n";
}

} // namespace

int GLFusedShader::addTexture() {
    const int j = m_textures++;
    const QByteArray t = textureCall(j);
    m_functions += "uniform sampler2DRect " + t + "_texture;\nuniform ivec4 " + t + "_rect;\nvec4 " + t
                   + "(ivec2 p)\n{\n    ivec2 q = p - " + t + "_rect.xy;\n    if (q.x < 0 || q.y < 0 || q.x >= " + t
                   + "_rect.z || q.y >= " + t + "_rect.w)\n        return vec4(0.0);\n    return texelFetch(" + t
                   + "_texture, q);\n}\n\n";
    return j;
}

int GLFusedShader::addNode(NodeKind kind, const std::vector<QByteArray>& inputCalls) {
    const int k = m_nodes++;
    const QByteArray name = nodeCall(k);
    QByteArray text(body(kind));
    text.replace("BODY", "uniform ivec4 U_pixels;\nvec4 " + name
                             + "(ivec2 p)\n{\n    if (outside(p, U_pixels))\n        return vec4(0.0);");
    for (int i = 0; i < int(inputCalls.size()); ++i) {
        text.replace("IN" + QByteArray::number(i) + "(", inputCalls[std::size_t(i)] + "(");
    }
    text.replace("U_", "u" + QByteArray::number(k) + "_");
    m_functions += text + "}\n\n";
    return k;
}

QByteArray GLFusedShader::source(const QByteArray& root, bool store) const {
    QByteArray text = prelude + m_functions;
    if (!store) {
        text += "void main()\n{\n    result = " + root + "(ivec2(gl_FragCoord.xy) + outputOrigin);\n}\n";
        return text;
    }
    // Output row j is plane row top − j, so that the framebuffer reads back top row first.
    // Values are rounded as the processor's store rounds them, so that the 8-bit conversion
    // that follows is exact.
    text += R"(uniform int top;
uniform bool straight;
void main()
{
    ivec2 f = ivec2(gl_FragCoord.xy);
    vec4 c = )"
            + root + R"((ivec2(f.x + outputOrigin.x, top - f.y));
    float a = clamp(c.a, 0.0, 1.0);
    vec3 v = straight ? min(c.rgb * (255.0 * inverseAlpha(a)), vec3(255.0)) : min(c.rgb * 255.0, vec3(a * 255.0));
    result = vec4(floor(max(v, vec3(0.0)) + 0.5), floor(a * 255.0 + 0.5)) / 255.0;
}
)";
    return text;
}

} // namespace imaging
