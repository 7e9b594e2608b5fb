/*
 * Puts the capture filter chain in front of the CV texture and paces how often it redraws.
 * setVideoFrame() refuses frames that arrive within the last draw's duration. updateTexture()
 * forwards a redraw only once enough time has passed since the last draw; otherwise it arms one
 * delayed redraw. drawTextureInRect() times each draw, and recordDraw() feeds those times back to
 * both checks. By default the clock and scheduler are steady_clock and a Qt single-shot timer, and
 * tests can replace them.
 */
#include "DXPreviewTexture.h"

#include "CpuEvaluator.h"
#include "ImageFilters.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cmath>

namespace {

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void mainThreadTimer(double delay, std::function<void()> callback) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // The delay is rounded up to whole milliseconds and a negative delay becomes 0: 0.0101 s waits
    // 11 ms.
    const int ms = std::max(0, int(std::ceil(delay * 1000.0)));
    // The timer is started from the application object's thread through a queued call, because a
    // caller on a frame thread may have no event loop to run it.
    QMetaObject::invokeMethod(
        app, [ms, callback = std::move(callback)] { QTimer::singleShot(ms, QCoreApplication::instance(), callback); },
        Qt::QueuedConnection);
}

} // namespace

DXPreviewTexture::DXPreviewTexture(const QString& name)
    : DXCVTexture(name), m_clock(steadySeconds), m_scheduler(mainThreadTimer) {}

DXPreviewTexture::~DXPreviewTexture() = default;

imaging::Image DXPreviewTexture::applyFiltersToFrame(const imaging::Image& frame) {
    if (frame.isNull())
        return {};
    const imaging::Image corrected = imaging::colorMatrix(frame, m_matrix);
    imaging::Image filtered = imaging::gammaAdjust(corrected, m_gammaPower);
    if (doTiltShift())
        filtered = imaging::tiltShift(filtered, m_tiltShift);
    if (!doChromaKeying())
        return filtered;
    const std::optional<imaging::Color> key = chromaKeyColor();
    if (!key)
        return filtered;
    // Keying gets both the filtered picture and the unfiltered frame. Range and feather are scaled
    // by 1/255, so a range of 51 passes 0.2.
    return imaging::chromaKey(filtered, frame, *key, chromaKeyingRange() / 255.0, chromaKeyingFeather() / 255.0);
}

void DXPreviewTexture::setVideoFrame(const imaging::Image& frame) {
    const double at = now();
    // Example: if the last draw took 0.05 s and the last accepted frame came 0.03 s ago, the frame
    // is dropped.
    const bool drop = m_lastFrameRenderTime.load() > at - m_latestSetVideoFrameTime.load();
    m_dropFrame.store(drop);
    if (drop)
        return;
    DXCVTexture::setVideoFrame(frame);
    // The time is read again after the base call, so the next check counts from when this frame
    // was stored.
    m_latestSetVideoFrameTime.store(now());
}

void DXPreviewTexture::updateTexture() {
    // A dropped frame has nothing new to show, so it asks for no redraw either.
    if (m_dropFrame.load())
        return;
    const double average = m_averageRenderTime.load();
    // Example: with an average and a last draw of 0.02 s, the limit is 0.04 + 0.02 = 0.06 s.
    const double limit = 2.0 * average + 0.5 * (m_lastFrameRenderTime.load() + average);
    const double lastEnd = m_lastFrameRenderEnd.load();
    const double at = now();
    if (std::abs(m_latestSetVideoFrameTime.load() - lastEnd) > limit || std::abs(at - lastEnd) > limit) {
        DXCVTexture::updateTexture();
        return;
    }
    // Too soon after the last draw: the stored frame would wait for the next one, which may
    // never come when the stream stops here. One redraw once the limit has passed.
    armRedraw(lastEnd + limit - at);
}

void DXPreviewTexture::armRedraw(double delay) {
    // exchange() lets only the first caller arm a timer; later calls return until the timer fires
    // and clears the flag.
    if (m_redrawArmed.exchange(true))
        return;
    m_scheduler(std::max(0.0, delay), [this, alive = aliveToken()] {
        // If the token no longer locks, the texture is gone and the callback does nothing.
        if (!alive.lock())
            return;
        m_redrawArmed.store(false);
        DXCVTexture::updateTexture();
    });
}

void DXPreviewTexture::drawTextureInRect(const QRectF& destination, const QRectF& source,
                                         const DXTextureDrawing& drawing, FWTOpenGLContext& context) {
    const double start = now();
    DXCVTexture::drawTextureInRect(destination, source, drawing, context);
    recordDraw(start, now());
}

void DXPreviewTexture::recordDraw(double start, double end) {
    const double duration = end - start;
    m_lastFrameRenderEnd.store(end);
    m_lastFrameRenderTime.store(duration);
    // Each draw counts half toward the average. Previous 0.02 and now 0.04 give 0.03, or about
    // 33.3 redraws a second; the first draw from 0 records half its duration.
    const double average = (duration + m_averageRenderTime.load()) * 0.5;
    m_averageRenderTime.store(average);
    m_averageRedrawsPerSecond.store(average > 0 ? float(1.0 / average) : 0.0f);
}

std::optional<imaging::Color> DXPreviewTexture::colorAtPixel(QPointF point) const {
    const imaging::Image frame = videoFrame();
    if (frame.isNull())
        return std::nullopt;
    const imaging::Rect extent = frame.extent();
    const int width = int(extent.width());
    const int height = int(extent.height());
    const int x = int(point.x());
    const int y = int(point.y());
    if (x < 0 || y < 0 || x >= width || y >= height)
        return std::nullopt;
    // Only the one pixel is evaluated: row y from the top is y-up row height − 1 − y.
    const imaging::Bitmap pixel =
        imaging::CpuEvaluator().render(frame, imaging::IntRect{x, height - 1 - y, 1, 1}, imaging::PixelLayout::BGRA);
    if (pixel.isNull())
        return std::nullopt;
    const imaging::Rgba8 p = pixel.pixel(0, 0);
    return imaging::Color{p.r / 255.0f, p.g / 255.0f, p.b / 255.0f, 1.0f};
}

std::optional<imaging::Color> DXPreviewTexture::calculateBestChromaKeyColor() const {
    const imaging::Image frame = videoFrame();
    if (frame.isNull())
        return std::nullopt;
    const imaging::Rect extent = frame.extent();
    // The whole frame is rendered to a processor bitmap in B,G,R,A before the search.
    const imaging::Bitmap pixels = imaging::CpuEvaluator().render(
        frame, imaging::IntRect{0, 0, int(extent.width()), int(extent.height())}, imaging::PixelLayout::BGRA);
    if (pixels.isNull())
        return std::nullopt;
    return bestKeyColorOf(pixels.data(), pixels.rowBytes(), pixels.width(), pixels.height(), false);
}
