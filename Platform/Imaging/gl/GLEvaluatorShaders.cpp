#include "GLEvaluatorShaders.h"

namespace imaging {

namespace {

// Helpers every fragment shader starts with. Inputs are rectangle textures addressed in plane
// pixels through their rectangle (x, y, width, height); outside it they read as transparent
// black, as pixels beyond a picture are.
const char* const prelude = R"(#version 330 core
uniform ivec2 outputOrigin;
out vec4 result;

ivec2 planePixel()
{
    return ivec2(gl_FragCoord.xy) + outputOrigin;
}

vec4 fetch(sampler2DRect picture, ivec4 rect, ivec2 p)
{
    ivec2 t = p - rect.xy;
    if (t.x < 0 || t.y < 0 || t.x >= rect.z || t.y >= rect.w)
        return vec4(0.0);
    return texelFetch(picture, t);
}

float inverseAlpha(float a)
{
    return a > 0.0 ? 1.0 / a : 0.0;
}

uniform sampler2DRect input0;
uniform ivec4 inputRect0;
vec4 input0At(ivec2 p) { return fetch(input0, inputRect0, p); }
)";

const char* const secondInput = R"(
uniform sampler2DRect input1;
uniform ivec4 inputRect1;
vec4 input1At(ivec2 p) { return fetch(input1, inputRect1, p); }
)";

const char* const thirdInput = R"(
uniform sampler2DRect input2;
uniform ivec4 inputRect2;
vec4 input2At(ivec2 p) { return fetch(input2, inputRect2, p); }
)";

const char* body(GLPass pass)
{
    switch (pass) {
    case GLPass::Source:
        // input0 is the uploaded picture, its row 0 the top row (plane row height − 1).
        return R"(
uniform int pictureHeight;
uniform bool premultiplied;
void main()
{
    ivec2 p = planePixel();
    vec4 c = texelFetch(input0, ivec2(p.x, pictureHeight - 1 - p.y));
    if (!premultiplied)
        c.rgb *= c.a;
    result = c;
}
)";
    case GLPass::Checkerboard:
        return R"(
uniform vec2 center;
uniform float squareWidth;
uniform vec4 colour0;
uniform vec4 colour1;
void main()
{
    vec2 p = vec2(planePixel()) + 0.5;
    int column = int(floor((p.x - center.x) / squareWidth));
    int row = int(floor((p.y - center.y) / squareWidth));
    vec4 c = ((column + row) & 1) == 0 ? colour0 : colour1;
    result = vec4(c.rgb * c.a, c.a);
}
)";
    case GLPass::Copy:
        return R"(
void main()
{
    result = input0At(planePixel());
}
)";
    case GLPass::Clamp:
        return R"(
uniform ivec4 clampRect;
void main()
{
    ivec2 p = clamp(planePixel(), clampRect.xy, clampRect.xy + clampRect.zw - 1);
    result = input0At(p);
}
)";
    case GLPass::AffineWhole:
        // inverse: the map from output pixel centres to input positions (a, b, c, d, tx, ty).
        return R"(
uniform vec2 inverseX;
uniform vec2 inverseY;
uniform vec2 inverseT;
void main()
{
    vec2 c = vec2(planePixel()) + 0.5;
    vec2 q = vec2(dot(inverseX, vec2(c.x, c.y)), dot(inverseY, vec2(c.x, c.y))) + inverseT;
    result = input0At(ivec2(floor(q)));
}
)";
    case GLPass::AffineBilinear:
        return R"(
uniform vec2 inverseX;
uniform vec2 inverseY;
uniform vec2 inverseT;
uniform vec4 inputExtent; // x0, y0, x1, y1 of the input's extent
void main()
{
    vec2 c = vec2(planePixel()) + 0.5;
    vec2 q = vec2(dot(inverseX, c), dot(inverseY, c)) + inverseT;
    if (q.x < inputExtent.x || q.y < inputExtent.y || q.x >= inputExtent.z || q.y >= inputExtent.w) {
        result = vec4(0.0);
        return;
    }
    ivec4 b = inputRect0;
    vec2 f = clamp(q - 0.5, vec2(b.xy), vec2(b.xy + b.zw - 1));
    ivec2 p0 = ivec2(floor(f));
    ivec2 p1 = min(p0 + 1, b.xy + b.zw - 1);
    vec2 t = f - vec2(p0);
    vec4 top = mix(input0At(p0), input0At(ivec2(p1.x, p0.y)), t.x);
    vec4 bottom = mix(input0At(ivec2(p0.x, p1.y)), input0At(p1), t.x);
    result = mix(top, bottom, t.y);
}
)";
    case GLPass::Separable:
        // taps: (first input pixel, count) per output index; weights: row i holds output i's.
        return R"(
uniform sampler2DRect taps;
uniform sampler2DRect weights;
uniform int axis;
uniform int outputStart;
void main()
{
    ivec2 p = planePixel();
    int i = (axis == 0 ? p.x : p.y) - outputStart;
    vec2 run = texelFetch(taps, ivec2(i, 0)).xy;
    int first = int(run.x);
    int count = int(run.y);
    vec4 sum = vec4(0.0);
    for (int k = 0; k < count; ++k) {
        float w = texelFetch(weights, ivec2(k, i)).r;
        ivec2 q = axis == 0 ? ivec2(first + k, p.y) : ivec2(p.x, first + k);
        sum += w * input0At(q);
    }
    result = sum;
}
)";
    case GLPass::ColorMatrix:
        return R"(
uniform vec4 rowR;
uniform vec4 rowG;
uniform vec4 rowB;
uniform vec4 rowA;
uniform vec4 bias;
void main()
{
    vec4 c = input0At(planePixel());
    vec4 s = vec4(c.rgb * inverseAlpha(c.a), c.a);
    vec4 o = clamp(vec4(dot(rowR, s), dot(rowG, s), dot(rowB, s), dot(rowA, s)) + bias, 0.0, 1.0);
    result = vec4(o.rgb * o.a, o.a);
}
)";
    case GLPass::Gamma:
        return R"(
uniform float power;
void main()
{
    vec4 c = input0At(planePixel());
    vec3 s = c.rgb * inverseAlpha(c.a);
    vec3 g = vec3(s.r > 0.0 ? pow(s.r, power) : 0.0, s.g > 0.0 ? pow(s.g, power) : 0.0,
                  s.b > 0.0 ? pow(s.b, power) : 0.0);
    result = vec4(g * c.a, c.a);
}
)";
    case GLPass::ColorControls:
        return R"(
uniform float saturation;
uniform float brightness;
uniform float contrast;
void main()
{
    vec4 c = input0At(planePixel());
    vec3 s = c.rgb * inverseAlpha(c.a);
    float l = dot(s, vec3(0.2125, 0.7154, 0.0721));
    vec3 o = clamp((l + saturation * (s - l) + brightness - 0.5) * contrast + 0.5, 0.0, 1.0);
    result = vec4(o * c.a, c.a);
}
)";
    case GLPass::ChromaKey:
        // input0: the picture; input1: the original whose colours decide the key.
        return R"(
uniform vec3 key;
uniform float inner;
uniform float outer;
void main()
{
    ivec2 p = planePixel();
    vec4 picture = input0At(p);
    vec4 original = input1At(p);
    vec3 d = original.rgb * inverseAlpha(original.a) - key;
    float d2 = dot(d, d);
    float span = outer - inner;
    float ramp = span > 0.0 ? clamp((d2 - inner) / span, 0.0, 1.0) : 1.0;
    float k = d2 <= inner + 1e-7 ? 0.0 : (d2 > outer ? 1.0 : ramp);
    result = picture * k;
}
)";
    case GLPass::SourceOver:
        return R"(
void main()
{
    ivec2 p = planePixel();
    vec4 foreground = input0At(p);
    result = foreground + input1At(p) * (1.0 - foreground.a);
}
)";
    case GLPass::FakeMiniature:
        // A: first focus point in pixels; direction: the second minus the first, over |·|·D.
        return R"(
uniform vec2 origin;
uniform vec2 pointA;
uniform vec2 scaledDirection;
uniform bool sharpOnly;
void main()
{
    ivec2 p = planePixel();
    vec4 sharp = input0At(p);
    if (sharpOnly) {
        result = sharp;
        return;
    }
    vec2 q = vec2(p) + 0.5 - origin - pointA;
    float t = min(abs(scaledDirection.x * q.y - scaledDirection.y * q.x), 1.0);
    float u = 2.0 * t;
    vec4 medium = input1At(p);
    result = u < 1.0 ? mix(sharp, medium, u) : mix(medium, input2At(p), u - 1.0);
}
)";
    case GLPass::UnsharpCombine:
        // input0: the picture; input1: its Gaussian blur over `inner`; zero elsewhere.
        return R"(
uniform float intensity;
uniform ivec4 inner;
void main()
{
    ivec2 p = planePixel();
    if (p.x < inner.x || p.y < inner.y || p.x >= inner.x + inner.z || p.y >= inner.y + inner.w) {
        result = vec4(0.0);
        return;
    }
    vec4 c = input0At(p);
    vec4 b = input1At(p);
    float a = clamp(c.a + intensity * (c.a - b.a), 0.0, 1.0);
    result = vec4(clamp(c.rgb + intensity * (c.rgb - b.rgb), vec3(0.0), vec3(a)), a);
}
)";
    case GLPass::PrefixStep:
        // One doubling step of an inclusive prefix sum along rows that start at rowStart:
        // x adds x − step.
        return R"(
uniform int step;
uniform int rowStart;
void main()
{
    ivec2 p = planePixel();
    vec4 sum = input0At(p);
    if (p.x - step >= rowStart)
        sum += input0At(ivec2(p.x - step, p.y));
    result = sum;
}
)";
    case GLPass::Disc:
        // input0: inclusive row prefix sums; halfWidths: the disc's half width per row offset.
        return R"(
uniform sampler2DRect halfWidths;
uniform int radius;
uniform float norm;
void main()
{
    ivec2 p = planePixel();
    vec4 sum = vec4(0.0);
    for (int dy = -radius; dy <= radius; ++dy) {
        int h = int(texelFetch(halfWidths, ivec2(dy + radius, 0)).r);
        sum += input0At(ivec2(p.x + h, p.y + dy)) - input0At(ivec2(p.x - h - 1, p.y + dy));
    }
    result = sum * norm;
}
)";
    case GLPass::Store:
        // Output row j is plane row top − j, so the framebuffer reads back top row first.
        // Values are rounded here as the processor's store rounds them, so that the 8-bit
        // conversion that follows is exact.
        return R"(
uniform int top;
uniform bool straight;
void main()
{
    ivec2 f = ivec2(gl_FragCoord.xy);
    vec4 c = input0At(ivec2(f.x + outputOrigin.x, top - f.y));
    float a = clamp(c.a, 0.0, 1.0);
    vec3 v = straight ? min(c.rgb * (255.0 * inverseAlpha(a)), vec3(255.0)) : min(c.rgb * 255.0, vec3(a * 255.0));
    result = vec4(floor(max(v, vec3(0.0)) + 0.5), floor(a * 255.0 + 0.5)) / 255.0;
}
)";
    case GLPass::Count:
        break;
    }
    return "void main() { result = vec4(0.0); }\n";
}

int inputCount(GLPass pass)
{
    switch (pass) {
    case GLPass::ChromaKey:
    case GLPass::SourceOver:
    case GLPass::UnsharpCombine:
        return 2;
    case GLPass::FakeMiniature:
        return 3;
    default:
        return 1;
    }
}

} // namespace

QByteArray glPassVertexShader()
{
    return R"(#version 330 core
void main()
{
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";
}

QByteArray glPassFragmentShader(GLPass pass)
{
    QByteArray source(prelude);
    const int inputs = inputCount(pass);
    if (inputs >= 2) {
        source += secondInput;
    }
    if (inputs >= 3) {
        source += thirdInput;
    }
    source += body(pass);
    return source;
}

} // namespace imaging
