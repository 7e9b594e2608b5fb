// The capture chain (camera picture Lanczos-scaled and cropped to the frame, colour matrix,
// gamma, chroma key on the unfiltered frame) against its definition evaluated directly in
// doubles, pixel by pixel: however the evaluator splits, fuses and streams the work, each
// channel stays within one level of it.
#include "AxisFilter.h"
#include "CpuEvaluator.h"
#include "ImageFilters.h"
#include "ImagingTestSupport.h"
#include "MovieFrameFit.h"
#include "WorkerPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

using namespace imaging;
using namespace imaging::testing;

namespace {

double sinc(double x) { return std::abs(x) < 1e-12 ? 1.0 : std::sin(M_PI * x) / (M_PI * x); }

// The Lanczos-3 taps of output pixel `out` of an axis scaled by `scale` (widened by 1/scale when
// shrinking), positions outside [0, size) folded onto the edge pixel, weights summing to 1.
std::vector<double> lanczosTaps(int out, double scale, int size) {
    const double f = std::min(1.0, scale), radius = 3.0 / f;
    const double centre = (out + 0.5) / scale - 0.5;
    std::vector<double> w(size_t(size), 0.0);
    double sum = 0;
    for (int k = int(std::floor(centre - radius)) + 1; k <= int(std::ceil(centre + radius)) - 1; ++k) {
        const double x = (k - centre) * f;
        const double wk = std::abs(x) < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0;
        w[size_t(std::clamp(k, 0, size - 1))] += wk;
        sum += wk;
    }
    for (double& v : w)
        v /= sum;
    return w;
}

struct Chain {
    double scale = 1, aspect = 1;
    params::ColorMatrix matrix;
    double gamma = 1;
    Color key;
    double range = 0, feather = 0;
};

// The chain's output (straight RGBA, row 0 at the top) for an opaque camera picture.
Bitmap reference(const Bitmap& camera, const Chain& c, const MovieFrameFit& fit, int W, int H) {
    const int w = camera.width(), h = camera.height();
    Bitmap out(W, H, PixelLayout::RGBA);
    for (int row = 0; row < H; ++row) {
        // Plane coordinates: y up, the crop's origin at its lower left corner.
        const int py = int(fit.crop.y()) + (H - 1 - row);
        const std::vector<double> wy = lanczosTaps(py, c.scale, h);
        for (int col = 0; col < W; ++col) {
            const int px = int(fit.crop.x()) + col;
            const std::vector<double> wx = lanczosTaps(px, c.scale * c.aspect, w);
            std::array<double, 4> v{};
            for (int j = 0; j < h; ++j) {
                if (wy[size_t(j)] == 0)
                    continue;
                const int bitmapRow = h - 1 - j;
                for (int i = 0; i < w; ++i) {
                    if (wx[size_t(i)] == 0)
                        continue;
                    const Rgba8 p = camera.pixel(i, bitmapRow);
                    const double k = wx[size_t(i)] * wy[size_t(j)] / 255.0;
                    v[0] += k * p.r;
                    v[1] += k * p.g;
                    v[2] += k * p.b;
                    v[3] += k * p.a;
                }
            }
            // Premultiplied floats to straight colour; the frame as the key sees it.
            const double a = std::clamp(v[3], 0.0, 1.0);
            std::array<double, 3> frame{};
            for (int ch = 0; ch < 3; ++ch)
                frame[size_t(ch)] = a > 0 ? v[size_t(ch)] / a : 0;
            const auto rowOf = [&](const Vector4& r, double bias) {
                return std::clamp(r.x * frame[0] + r.y * frame[1] + r.z * frame[2] + r.w * a + bias, 0.0, 1.0);
            };
            std::array<double, 3> colour{rowOf(c.matrix.red, c.matrix.bias.x), rowOf(c.matrix.green, c.matrix.bias.y),
                                         rowOf(c.matrix.blue, c.matrix.bias.z)};
            const double a2 = rowOf(c.matrix.alpha, c.matrix.bias.w);
            for (double& ch : colour)
                ch = std::pow(ch, c.gamma);
            const double d2 =
                std::pow(frame[0] - c.key.r, 2) + std::pow(frame[1] - c.key.g, 2) + std::pow(frame[2] - c.key.b, 2);
            const double inner = c.range * c.range, outer = std::pow(c.range + c.feather, 2);
            const double keep = d2 <= inner ? 0.0 : d2 > outer ? 1.0 : (d2 - inner) / (outer - inner);
            const double alpha = a2 * keep;
            const auto level = [](double x) { return std::uint8_t(std::lround(std::clamp(x, 0.0, 1.0) * 255.0)); };
            out.setPixel(col, row,
                         alpha > 0 ? Rgba8{level(colour[0]), level(colour[1]), level(colour[2]), level(alpha)}
                                   : Rgba8{});
        }
    }
    return out;
}

} // namespace

TEST(CaptureChain, MatchesItsDefinitionWithinOneLevel) {
    struct Case {
        const char* name;
        int cameraWidth, cameraHeight;
        double pixelAspect; // of the camera picture
        int W, H;
    };
    // Shrinking by 2/3 as the live preview does, a wide camera into a 4:3 frame (cropped at the
    // sides), and anamorphic pixels (x and y scaled differently).
    const Case cases[] = {
        {"half again as large", 144, 81, 1.0, 96, 54},
        {"wide into 4:3", 160, 90, 1.0, 64, 48},
        {"anamorphic", 90, 72, 1.4568, 128, 72},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Bitmap camera = noiseBitmap(k.cameraWidth, k.cameraHeight, PixelLayout::BGRA, 5, true);
        Chain c;
        c.matrix = colorCorrectionMatrix(1.1, 0.95, 0.9, 1.2);
        c.gamma = 0.8;
        c.key = {0.5f, 0.5f, 0.5f, 1};
        c.range = 0.25;
        c.feather = 0.1;
        const MovieFrameFit fit =
            movieFrameFit(Rect(0, 0, k.cameraWidth, k.cameraHeight), k.pixelAspect, unsigned(k.W), unsigned(k.H), 1.0);
        ASSERT_TRUE(fit.valid);
        c.scale = fit.scale;
        c.aspect = fit.aspectFactor;

        const Image frame =
            fitToMovieFrame(Image::fromBitmap(camera.clone()), k.pixelAspect, unsigned(k.W), unsigned(k.H), 1.0);
        const Image chain =
            chromaKey(gammaAdjust(colorMatrix(frame, c.matrix), c.gamma), frame, c.key, c.range, c.feather);
        const Bitmap expected = reference(camera, c, fit, k.W, k.H);
        // On one thread and on several: the bands a frame is split into must not show.
        WorkerPool one(1), many(5);
        for (WorkerPool* pool : {&one, &many}) {
            // The frame's extent: the crop window in the scaled picture's plane.
            const Bitmap ours = CpuEvaluator(pool).render(chain, PixelLayout::RGBA);
            ASSERT_EQ(ours.width(), k.W);
            ASSERT_EQ(ours.height(), k.H);
            EXPECT_LE(maxDifference(ours, expected), 1);
        }
        saveArtifact(expected, QStringLiteral("capture-chain-%1.png").arg(k.cameraWidth));
    }
}

// The capture path scales every frame alike: its filters are made once and shared, and a shared
// filter is the one a fresh construction gives.
TEST(AxisFilter, SharedFiltersAreMadeOnceAndEqualFreshOnes) {
    using Kernel = AxisFilter::Kernel;
    const auto a = AxisFilter::shared(Kernel::Lanczos3, 2.0 / 3.0, 0.0, 0, 1920, 0, 2880);
    const auto b = AxisFilter::shared(Kernel::Lanczos3, 2.0 / 3.0, 0.0, 0, 1920, 0, 2880);
    EXPECT_EQ(a, b) << "the same parameters give the same filter";
    const auto other = AxisFilter::shared(Kernel::Lanczos3, 2.0 / 3.0, 0.0, 1, 1919, 0, 2880);
    EXPECT_NE(a, other);
    EXPECT_EQ(other->first(0), a->first(1)) << "output 0 of the shifted run is output 1 of the other";

    const AxisFilter fresh(Kernel::Lanczos3, 2.0 / 3.0, 0.0, 0, 1920, 0, 2880);
    ASSERT_EQ(a->outputCount(), fresh.outputCount());
    for (int i = 0; i < fresh.outputCount(); ++i) {
        ASSERT_EQ(a->first(i), fresh.first(i));
        ASSERT_EQ(a->count(i), fresh.count(i));
        for (int k = 0; k < fresh.count(i); ++k)
            ASSERT_EQ(a->weights(i)[k], fresh.weights(i)[k]);
    }
}
