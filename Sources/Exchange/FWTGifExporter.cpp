/*
 * Turns a sequence of pictures into a looping GIF in two passes on a private dispatch queue.
 * exportImages queues run. run fetches each picture on the main thread through the hop, packs it
 * to raw RGB, counts it into a Histogram and appends it to a spool file. medianCut then builds one
 * palette from the histogram. Each spooled frame is read back, dithered by ditherFrame through a
 * caching Mapper and written with giflib into a temporary file that is renamed onto the target.
 * The cancel flag is checked before every picture in both passes, and performCompletionHandler
 * hands the outcome to the main thread.
 */
#include "FWTGifExporter.h"

#include "DXLog.h"

#include "Dispatch.h"
#include "DispatchQueue.h"
#include "StandardPaths.h"

#include "SpoolStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

// Dropping the low 3 bits of each 8-bit channel leaves 32 levels per channel, so 32³ = 32768 bins.
constexpr int kBins = 1 << 15; // 5 bits per channel
constexpr int kPaletteSize = 256;

// Red goes in bits 10–14, green in 5–9 and blue in 0–4: (255, 128, 0) gives 31·1024 + 16·32 + 0 =
// 32256.
int binOf(int r, int g, int b) { return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3); }

// Counts and exact colour sums per 15-bit bin: a palette entry is the true mean of the pixels
// it stands for, so a picture of few colours keeps them exactly.
struct Histogram {
    std::vector<uint64_t> count = std::vector<uint64_t>(kBins, 0);
    std::vector<std::array<uint64_t, 3>> sum = std::vector<std::array<uint64_t, 3>>(kBins, {0, 0, 0});

    // rgb must hold pixels × 3 bytes, packed with no row padding.
    void add(const uchar* rgb, qsizetype pixels) {
        for (qsizetype i = 0; i < pixels; ++i, rgb += 3) {
            const int bin = binOf(rgb[0], rgb[1], rgb[2]);
            ++count[size_t(bin)];
            sum[size_t(bin)][0] += rgb[0];
            sum[size_t(bin)][1] += rgb[1];
            sum[size_t(bin)][2] += rgb[2];
        }
    }
};

// Median cut over the occupied bins: the box with the most pixels that can still be split is
// cut at the pixel median of its widest channel, until there are 256 boxes.
std::vector<std::array<uint8_t, 3>> medianCut(const Histogram& h) {
    // Only bins that hold pixels take part, so no box contains an empty bin and every palette mean
    // below divides by n > 0.
    std::vector<int> bins;
    for (int i = 0; i < kBins; ++i)
        if (h.count[size_t(i)] > 0)
            bins.push_back(i);
    struct Box {
        size_t begin, end; // into `bins`
        uint64_t pixels;
    };
    // Extracts one 5-bit channel of a bin: c = 0 is red, 1 green, 2 blue.
    auto channel = [](int bin, int c) { return (bin >> (10 - 5 * c)) & 31; };
    auto widest = [&](const Box& box, int* range) {
        int best = 0, bestRange = -1;
        for (int c = 0; c < 3; ++c) {
            int lo = 31, hi = 0;
            for (size_t i = box.begin; i < box.end; ++i) {
                lo = std::min(lo, channel(bins[i], c));
                hi = std::max(hi, channel(bins[i], c));
            }
            // The comparison is strict, so on a tie the earlier channel wins; a box of one bin
            // reports range 0.
            if (hi - lo > bestRange)
                best = c, bestRange = hi - lo;
        }
        *range = bestRange;
        return best;
    };
    std::vector<Box> boxes;
    if (!bins.empty()) {
        uint64_t all = 0;
        for (int b : bins)
            all += h.count[size_t(b)];
        boxes.push_back({0, bins.size(), all});
    }
    // Stops at 256 boxes, or earlier once every box is a single bin, so a picture with few
    // occupied bins gets fewer palette entries.
    while (boxes.size() < kPaletteSize) {
        // The fullest box with more than one bin.
        int pick = -1;
        for (size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].end - boxes[i].begin > 1 && (pick < 0 || boxes[i].pixels > boxes[size_t(pick)].pixels))
                pick = int(i);
        if (pick < 0)
            break;
        Box box = boxes[size_t(pick)];
        int range = 0;
        const int c = widest(box, &range);
        // Sorting only this box's slice keeps every box a contiguous range of bins.
        std::sort(bins.begin() + long(box.begin), bins.begin() + long(box.end),
                  [&](int a, int b) { return channel(a, c) < channel(b, c); });
        uint64_t half = 0;
        size_t cut = box.begin;
        // Moves bins into the lower box while it stays at or under half the pixels, always leaving
        // at least one bin for the upper box: counts 5, 3, 2 (10 pixels) put 5 below and 3 + 2
        // above.
        while (cut < box.end - 1 && half + h.count[size_t(bins[cut])] <= box.pixels / 2)
            half += h.count[size_t(bins[cut++])];
        // With counts 7, 2, 1, the first bin already exceeds 5, so it alone forms the lower box
        // and the rest form the upper one; both boxes stay non-empty.
        if (cut == box.begin) // the first bin alone holds half: it becomes a box of its own
            half = h.count[size_t(bins[cut++])];
        boxes[size_t(pick)] = {box.begin, cut, half};
        boxes.push_back({cut, box.end, box.pixels - half});
    }
    std::vector<std::array<uint8_t, 3>> palette;
    for (const Box& box : boxes) {
        std::array<uint64_t, 3> s{0, 0, 0};
        uint64_t n = 0;
        for (size_t i = box.begin; i < box.end; ++i) {
            const size_t b = size_t(bins[i]);
            n += h.count[b];
            for (int c = 0; c < 3; ++c)
                s[size_t(c)] += h.sum[b][size_t(c)];
        }
        // Rounded mean per channel: pixels of 10, 11 and 11 sum to 32, and (32 + 1) / 3 = 11.
        palette.push_back({uint8_t((s[0] + n / 2) / n), uint8_t((s[1] + n / 2) / n), uint8_t((s[2] + n / 2) / n)});
    }
    // With no pixels at all, the palette still gets one black entry.
    if (palette.empty())
        palette.push_back({0, 0, 0});
    return palette;
}

// Nearest palette entry of a colour, cached per 15-bit bin.
class Mapper {
public:
    // Holds a reference to the palette, which must outlive the mapper; a cache value of -1 marks a
    // bin not yet looked up.
    explicit Mapper(const std::vector<std::array<uint8_t, 3>>& palette) : m_palette(palette), m_cache(kBins, -1) {}
    int nearest(int r, int g, int b) {
        // The first colour looked up in a bin decides the index for every later colour of that
        // bin, so the linear search runs at most once per bin.
        int& cached = m_cache[size_t(binOf(r, g, b))];
        if (cached >= 0)
            return cached;
        // Squared RGB distance; among equal distances, the first entry wins.
        int best = 0, bestDistance = INT32_MAX;
        for (size_t i = 0; i < m_palette.size(); ++i) {
            const int dr = r - m_palette[i][0], dg = g - m_palette[i][1], db = b - m_palette[i][2];
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestDistance)
                best = int(i), bestDistance = d;
        }
        return cached = best;
    }
    const std::array<uint8_t, 3>& colour(int index) const { return m_palette[size_t(index)]; }

private:
    const std::vector<std::array<uint8_t, 3>>& m_palette;
    std::vector<int> m_cache;
};

// Floyd–Steinberg: each pixel's rounding error goes on to its neighbours, so flat areas of a
// colour between two palette entries mix them instead of banding.
void ditherFrame(const uchar* rgb, int width, int height, Mapper& mapper, std::vector<GifByteType>& out) {
    // Error rows have one extra slot on each side, so x − 1 and x + 1 stay inside the array; pixel
    // x lives at slot x + 1, and errors are stored sixteen times too large.
    std::vector<int> current(size_t(width + 2) * 3, 0), next(size_t(width + 2) * 3, 0);
    out.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        std::fill(next.begin(), next.end(), 0);
        for (int x = 0; x < width; ++x) {
            const uchar* p = rgb + (size_t(y) * size_t(width) + size_t(x)) * 3;
            int v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = std::clamp(p[c] + current[size_t(x + 1) * 3 + size_t(c)] / 16, 0, 255);
            const int index = mapper.nearest(v[0], v[1], v[2]);
            out[size_t(y) * size_t(width) + size_t(x)] = GifByteType(index);
            const auto& chosen = mapper.colour(index);
            for (int c = 0; c < 3; ++c) {
                const int e = v[c] - chosen[size_t(c)];
                // Weights of 7, 3, 5 and 1 sixteenths go right, below-left, below and below-right.
                current[size_t(x + 2) * 3 + size_t(c)] += e * 7;
                next[size_t(x) * 3 + size_t(c)] += e * 3;
                next[size_t(x + 1) * 3 + size_t(c)] += e * 5;
                next[size_t(x + 2) * 3 + size_t(c)] += e * 1;
            }
        }
        // The row below becomes the current one; next is zeroed at the start of each row.
        std::swap(current, next);
    }
}

struct GifCloser {
    // Lets unique_ptr close the giflib file when run returns early; the error code is dropped.
    void operator()(GifFileType* gif) const {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};

} // namespace

FWTGifExporter::FWTGifExporter(const QUrl& exportURL, QObject* parent)
    : QObject(parent), m_exportURL(exportURL), m_hop(this) {}

FWTGifExporter::~FWTGifExporter() {
    // Set first, so the writer's next check in either pass stops it.
    m_shouldCancelExport = true;
    m_hop.abandon();
    m_queue.reset(); // joins the writer, which stops before its next picture
}

int FWTGifExporter::delayForFrameRate(double frameRate) {
    // Also catches NaN, since every comparison with NaN is false.
    if (!(frameRate > 0))
        return 1;
    // GIF delays are in hundredths of a second: 24 frames per second give 100/24 ≈ 4.17, stored as
    // 4; 30 give 3; rates above 200 still get 1.
    return std::max(1, int(std::lround(100.0 / frameRate)));
}

void FWTGifExporter::exportImages(unsigned frameCount, double frameRate, Provider provider,
                                  std::function<void(bool success)> completion) {
    // Replaces any earlier completion; performCompletionHandler consumes it.
    m_completionHandler = std::move(completion);
    // The queue is made on first use and kept until the exporter is destroyed.
    if (!m_queue)
        m_queue = std::make_unique<platform::DispatchQueue>(QStringLiteral("com.draxo.fwt.gif"));
    m_queue->async([this, frameCount, frameRate, provider = std::move(provider)] {
        performCompletionHandler(run(frameCount, frameRate, provider));
    });
}

bool FWTGifExporter::run(unsigned frameCount, double frameRate, const Provider& provider) {
    // A URL that is not a local file gives an empty path, and the export fails at once.
    const QString target = m_exportURL.toLocalFile();
    if (target.isEmpty())
        return false;

    // Pass 1: every picture once, spilled raw (RGB) while the histogram counts its colours.
    moviekit::ResultCode spoolError = 0;
    std::shared_ptr<moviekit::SpoolStorage> spool = moviekit::SpoolStorage::create(
        platform::StandardPaths::cachesDirectory() + QStringLiteral("/moviekit"), &spoolError);
    if (!spool) {
        DXLog(QStringLiteral("GIF export: no spool file (%d)"), int(spoolError));
        return false;
    }
    Histogram histogram;
    QSize size;
    for (unsigned i = 0; i < frameCount; ++i) {
        if (m_shouldCancelExport)
            return false;
        QImage picture;
        // The provider runs on the main thread while this thread waits; a failed hop or a null
        // picture ends the export.
        if (!m_hop.runAndWait([&] { picture = provider(i); }) || picture.isNull())
            return false;
        // The first picture fixes the GIF's size; later pictures of another size are stretched to
        // it, aspect ignored.
        if (size.isEmpty())
            size = picture.size();
        if (picture.size() != size)
            picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        picture = picture.convertToFormat(QImage::Format_RGB888);
        QByteArray packed;
        packed.reserve(qsizetype(size.width()) * size.height() * 3);
        // Copies row by row because QImage scanlines may be padded: a 5-pixel-wide RGB888 row
        // holds 15 bytes of data in a 16-byte line.
        for (int y = 0; y < size.height(); ++y)
            packed.append(reinterpret_cast<const char*>(picture.constScanLine(y)), qsizetype(size.width()) * 3);
        histogram.add(reinterpret_cast<const uchar*>(packed.constData()), qsizetype(size.width()) * size.height());
        int64_t at = 0;
        // Frames are appended in order and each is exactly width × height × 3 bytes, so pass 2
        // finds frame i at i times that size.
        if (spool->appendMediaData(packed.constData(), packed.size(), &at) != 0) {
            DXLog(QStringLiteral("GIF export: the spool file cannot take frame %d"), int(i));
            return false;
        }
    }

    // Pass 2: the one palette, then every frame dithered to it, into a private file beside
    // the target.
    const std::vector<std::array<uint8_t, 3>> palette = medianCut(histogram);
    // The table is always 256 entries long; entries past the palette stay black.
    std::vector<GifColorType> colours(kPaletteSize, GifColorType{0, 0, 0});
    for (size_t i = 0; i < palette.size(); ++i)
        colours[i] = GifColorType{palette[i][0], palette[i][1], palette[i][2]};
    QTemporaryFile file(
        QFileInfo(target).dir().filePath(QStringLiteral(".%1.partial-XXXXXX").arg(QFileInfo(target).fileName())));
    if (!file.open()) {
        DXLog(QStringLiteral("GIF export: %@ cannot be written: %@"), target, file.errorString());
        return false;
    }
    int error = 0;
    // The duplicate lets the QTemporaryFile keep its own handle open and close it itself.
    const int fd = ::dup(file.handle()); // giflib closes its own handle
    std::unique_ptr<GifFileType, GifCloser> gif(fd >= 0 ? EGifOpenFileHandle(fd, &error) : nullptr);
    if (!gif) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    // Marks the file as GIF89, which the graphics control and application extensions need.
    EGifSetGifVersion(gif.get(), true);
    ColorMapObject* map = GifMakeMapObject(kPaletteSize, colours.data());
    const int width = std::max(1, size.width()), height = std::max(1, size.height());
    // Colour resolution 8 and background index 0; the global colour table is the padded palette.
    bool ok = map && EGifPutScreenDesc(gif.get(), width, height, 8, 0, map) == GIF_OK;
    // giflib keeps its own copy of the screen's map, so this one can be freed at once.
    GifFreeMapObject(map);
    // Repeat forever: the application extension with loop count 0.
    static const GifByteType netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType loop[] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif.get(), APPLICATION_EXT_FUNC_CODE) == GIF_OK
         && EGifPutExtensionBlock(gif.get(), sizeof netscape, netscape) == GIF_OK
         && EGifPutExtensionBlock(gif.get(), sizeof loop, loop) == GIF_OK
         && EGifPutExtensionTrailer(gif.get()) == GIF_OK;
    // The same delay and no transparency for every frame; DISPOSE_DO_NOT leaves each full-size
    // frame in place for the next one to cover.
    GraphicsControlBlock control{DISPOSE_DO_NOT, false, delayForFrameRate(frameRate), NO_TRANSPARENT_COLOR};
    GifByteType controlBytes[4];
    // Encoded once and written before every image.
    EGifGCBToExtension(&control, controlBytes);
    Mapper mapper(palette);
    std::vector<GifByteType> indices;
    QByteArray frame(qsizetype(width) * height * 3, Qt::Uninitialized);
    for (unsigned i = 0; ok && i < frameCount; ++i) {
        if (m_shouldCancelExport)
            return false;
        // Reads frame i back from the spool at the offset pass 1 gave it.
        ok = spool->read(int64_t(i) * frame.size(), frame.size(), frame.data()) == 0;
        ditherFrame(reinterpret_cast<const uchar*>(frame.constData()), width, height, mapper, indices);
        // A null local colour map makes every frame use the global table; frames are not
        // interlaced.
        ok = ok && EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, 4, controlBytes) == GIF_OK
             && EGifPutImageDesc(gif.get(), 0, 0, width, height, false, nullptr) == GIF_OK;
        for (int y = 0; ok && y < height; ++y)
            ok = EGifPutLine(gif.get(), indices.data() + size_t(y) * size_t(width), width) == GIF_OK;
    }
    // Closing writes the trailer and flushes: its result decides too (a full disk fails here).
    GifFileType* raw = gif.release();
    // The close is evaluated first, so it runs even after an earlier failure; the file was
    // released from the unique_ptr, so it is not closed twice.
    ok = EGifCloseFile(raw, &error) == GIF_OK && ok;
    if (!ok) {
        DXLog(QStringLiteral("GIF export: writing %@ failed (%@)"), target, QString::fromUtf8(GifErrorString(error)));
        return false;
    }
    // One rename puts the finished file in place, replacing an older one in one step.
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target).constData()) != 0) {
        // On this failure, as on every earlier return, the temporary file removes itself, so no
        // partial file stays beside the target.
        DXLog(QStringLiteral("GIF export: %@ cannot be put in place"), target);
        return false;
    }
    // After the rename, the temporary file object must no longer act on its old name.
    file.setAutoRemove(false);
    return true;
}

void FWTGifExporter::performCompletionHandler(bool success) {
    platform::dispatchMain(this, [this, success] {
        // Moved out and cleared before the call, so a second result finds no handler and does
        // nothing, and the handler may start a new export.
        std::function<void(bool)> handler = std::move(m_completionHandler);
        m_completionHandler = nullptr;
        if (handler)
            handler(success);
    });
}
