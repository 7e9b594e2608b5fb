/*
 * Helpers for the imaging tests: build bitmaps from a per-pixel function or seeded noise, compare
 * bitmaps by their largest channel difference, render a whole extent on the CPU evaluator, and
 * save pictures for inspection. runFfmpeg serves as the outside reference. It writes each input as
 * raw straight RGBA into a temporary directory and passes the files to ffmpeg in vector order as
 * inputs 0, 1, and so on. It then runs the filter graph for one frame and reads the raw RGBA
 * result back into a bitmap of the given size. Comparisons always go through straight RGBA, so the
 * layout of either side does not matter.
 */
#include "ImagingTestSupport.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <random>

namespace imaging::testing {

// f is called once per pixel in row-major order, with y counting bitmap rows from the top.
Bitmap makeBitmap(int width, int height, PixelLayout layout, const std::function<Rgba8(int, int)>& f) {
    Bitmap b(width, height, layout);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            b.setPixel(x, y, f(x, y));
    return b;
}

// Noise is generated in RGBA and converted afterwards, so a seed yields the same colours in every
// layout.
Bitmap noiseBitmap(int width, int height, PixelLayout layout, std::uint32_t seed, bool opaque) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    return makeBitmap(width, height, PixelLayout::RGBA,
                      [&](int, int) {
                          // For each pixel, alpha is drawn first (when translucent), then r, g and
                          // b. Braced initialisation fixes that order, and changing it changes
                          // every seeded picture.
                          const std::uint8_t a = opaque ? 255 : std::uint8_t(byte(rng));
                          return Rgba8{std::uint8_t(byte(rng)), std::uint8_t(byte(rng)), std::uint8_t(byte(rng)), a};
                      })
        .converted(layout);
}

int maxDifference(const Bitmap& a, const Bitmap& b) {
    // -1 means the sizes differ. A caller checking only "≤ tolerance" would accept it.
    if (a.width() != b.width() || a.height() != b.height())
        return -1;
    const Bitmap sa = a.converted(PixelLayout::RGBA), sb = b.converted(PixelLayout::RGBA);
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const Rgba8 p = sa.pixel(x, y), q = sb.pixel(x, y);
            // Colour under zero alpha carries no picture. A pixel transparent on only one side is
            // still compared.
            if (p.a == 0 && q.a == 0)
                continue;
            worst =
                std::max({worst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b), std::abs(p.a - q.a)});
        }
    }
    return worst;
}

// Renders the whole extent. An infinite extent yields a null bitmap.
Bitmap renderRgba(const Image& image) { return CpuEvaluator().render(image, PixelLayout::RGBA); }

bool hasFfmpeg() { return !platform::testing::findTool("ffmpeg").isEmpty(); }

std::optional<Bitmap> runFfmpeg(const std::vector<const Bitmap*>& inputs, const QString& graph, int width, int height,
                                QString* log) {
    const QString ffmpeg = platform::testing::findTool("ffmpeg");
    if (ffmpeg.isEmpty())
        return std::nullopt;
    // The temporary directory and its files live until this function returns.
    QTemporaryDir dir;
    QStringList args{"-hide_banner", "-loglevel", "error", "-y"};
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const Bitmap rgba = inputs[i]->converted(PixelLayout::RGBA);
        const QString path = dir.filePath(QString("in%1.rgba").arg(i));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return std::nullopt;
        for (int y = 0; y < rgba.height(); ++y)
            f.write(reinterpret_cast<const char*>(rgba.scanLine(y)), rgba.width() * 4);
        f.close();
        args << "-f"
             << "rawvideo"
             << "-pix_fmt"
             << "rgba"
             << "-s" << QString("%1x%2").arg(rgba.width()).arg(rgba.height()) << "-i" << path;
    }
    const QString out = dir.filePath("out.rgba");
    args << "-filter_complex" << graph << "-frames:v"
         << "1"
         << "-f"
         << "rawvideo"
         << "-pix_fmt"
         << "rgba" << out;
    QProcess p;
    p.start(ffmpeg, args);
    // Waits at most 30 seconds. Failure is judged by the exit status and code that follow.
    p.waitForFinished(30000);
    if (log)
        *log = QString::fromUtf8(p.readAllStandardError());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    QFile f(out);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = f.readAll();
    // The output must be exactly width × height RGBA bytes; any other size means ffmpeg produced a
    // different picture size.
    if (bytes.size() != qsizetype(width) * height * 4)
        return std::nullopt;
    Bitmap result(width, height, PixelLayout::RGBA);
    for (int y = 0; y < height; ++y)
        std::copy_n(bytes.constData() + qsizetype(y) * width * 4, width * 4,
                    reinterpret_cast<char*>(result.scanLine(y)));
    return result;
}

void saveArtifact(const Bitmap& bitmap, const QString& name) {
    // Pictures go to the "imaging" artifacts directory, where a later save with the same name
    // replaces the earlier one.
    const QString dir = platform::testing::artifactsDir("imaging");
    bitmap.toQImage().save(QDir(dir).filePath(name));
}

} // namespace imaging::testing
