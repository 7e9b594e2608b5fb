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

const char* body(GLPass pass) {
    switch (pass) {
    case GLPass::Copy:
        return R"(
void main()
{
    result = input0At(planePixel());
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
        // taps: (first input pixel, count) per output index; weights: texel (j, i) holds
        // weights 4j…4j + 3 of output i, zero beyond its count. The taps lie inside the
        // input's rectangle by construction, so they are read without bounds tests; the
        // padding reads the last tap again with weight zero.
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
    int last = int(run.y) - 1;
    ivec2 along = axis == 0 ? ivec2(1, 0) : ivec2(0, 1);
    ivec2 base = (axis == 0 ? ivec2(first, p.y) : ivec2(p.x, first)) - inputRect0.xy;
    vec4 sum = vec4(0.0);
    for (int k = 0; k <= last; k += 4) {
        vec4 w = texelFetch(weights, ivec2(k >> 2, i));
        sum += w.x * texelFetch(input0, base + k * along);
        sum += w.y * texelFetch(input0, base + min(k + 1, last) * along);
        sum += w.z * texelFetch(input0, base + min(k + 2, last) * along);
        sum += w.w * texelFetch(input0, base + min(k + 3, last) * along);
    }
    result = sum;
}
)";
    case GLPass::Convolution:
        // The same kernel for every output; taps beyond the input's pixels read its edge
        // pixel, which is what folding their weights onto the edge does.
        return R"(
uniform float kernel[128];
uniform int size;
uniform int axis;
uniform ivec2 edges; // first and last input pixel along the axis
void main()
{
    ivec2 p = planePixel();
    int centre = axis == 0 ? p.x : p.y;
    int reach = (size - 1) / 2;
    vec4 sum = vec4(0.0);
    for (int k = 0; k < size; ++k) {
        int q = clamp(centre - reach + k, edges.x, edges.y);
        ivec2 at = axis == 0 ? ivec2(q, p.y) : ivec2(p.x, q);
        sum += kernel[k] * texelFetch(input0, at - inputRect0.xy);
    }
    result = sum;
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
        // One step of an inclusive prefix sum along rows that start at rowStart: x adds the
        // values at x − step, x − 2·step … x − (radix − 1)·step, so that the reach grows by the
        // radix each step. Columns left of the start stay zero.
        return R"(
uniform int step;
uniform int radix;
uniform int rowStart;
void main()
{
    ivec2 p = planePixel();
    vec4 sum = vec4(0.0);
    if (p.x >= rowStart) {
        sum = input0At(p);
        for (int j = 1; j < radix && p.x - j * step >= rowStart; ++j)
            sum += input0At(ivec2(p.x - j * step, p.y));
    }
    result = sum;
}
)";
    case GLPass::Disc:
        // input0: inclusive row prefix sums, with a zero column left of each row's start so
        // that every read lies inside it; halfWidths: the disc's half width per row offset.
        return R"(
uniform int halfWidths[257];
uniform int radius;
uniform float norm;
void main()
{
    ivec2 t = planePixel() - inputRect0.xy;
    vec4 sum = vec4(0.0);
    for (int dy = -radius; dy <= radius; ++dy) {
        int h = halfWidths[dy + radius];
        sum += texelFetch(input0, ivec2(t.x + h, t.y + dy)) - texelFetch(input0, ivec2(t.x - h - 1, t.y + dy));
    }
    result = sum * norm;
}
)";
    case GLPass::DiscWide:
        return R"(
uniform sampler2DRect halfWidths;
uniform int radius;
uniform float norm;
void main()
{
    ivec2 t = planePixel() - inputRect0.xy;
    vec4 sum = vec4(0.0);
    for (int dy = -radius; dy <= radius; ++dy) {
        int h = int(texelFetch(halfWidths, ivec2(dy + radius, 0)).r);
        sum += texelFetch(input0, ivec2(t.x + h, t.y + dy)) - texelFetch(input0, ivec2(t.x - h - 1, t.y + dy));
    }
    result = sum * norm;
}
)";
    case GLPass::Count:
        break;
    }
    return "void main() { result = vec4(0.0); }\n";
}

int inputCount(GLPass pass) { return pass == GLPass::UnsharpCombine ? 2 : 1; }

} // namespace

QByteArray glPassVertexShader() {
    return R"(#version 330 core
void main()
{
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";
}

QByteArray glPassFragmentShader(GLPass pass) {
    QByteArray source(prelude);
    const int inputs = inputCount(pass);
    if (inputs >= 2) {
        source += secondInput;
    }
    source += body(pass);
    return source;
}

} // namespace imaging
