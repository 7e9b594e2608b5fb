#pragma once
// The live-preview texture every capture source owns: a DXCVTexture with the capture filter
// chain — colour matrix, gamma, tilt-shift when on, chroma key when on (keyed on the
// unfiltered frame) — and a guard against frames that arrive faster than they can be drawn:
// such frames are dropped, and redraw requests are limited to about one per 2.5 average draw
// times. The capture track applies the same chain to captured frames, so a stored frame looks
// like the preview.
//
// The timing figures are written by the drawing (main) thread and read by the frame threads;
// they are atomics. The clock and the one-shot redraw timer can be injected for tests.
#include "DXCVTexture.h"
#include "FWTCaptureParts.h"

#include "Node.h"
#include "TiltShiftRecipe.h"

#include <atomic>
#include <functional>

class DXPreviewTexture : public DXCVTexture, public FWTPreviewTextureInterface {
public:
    // Seconds on a steady clock.
    using Clock = std::function<double()>;
    // Asks for `callback` on the main thread after `delay` seconds.
    using RedrawScheduler = std::function<void(double delay, std::function<void()> callback)>;

    explicit DXPreviewTexture(const QString& name);
    ~DXPreviewTexture() override;

    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setRedrawScheduler(RedrawScheduler scheduler) { m_scheduler = std::move(scheduler); }

    // --- the chain's settings (main thread; call updateTexture() afterwards) ---
    const imaging::params::ColorMatrix& colorCorrectionMatrix() const { return m_matrix; }
    void setColorCorrectionMatrix(const imaging::params::ColorMatrix& matrix) { m_matrix = matrix; }
    double gammaPower() const { return m_gammaPower; }
    void setGammaPower(double power) { m_gammaPower = power; }
    const imaging::TiltShiftSettings& tiltShiftSettings() const { return m_tiltShift; }
    void setTiltShiftSettings(const imaging::TiltShiftSettings& settings) { m_tiltShift = settings; }
    // The frame through the capture filter chain. Main thread.
    imaging::Image applyFiltersToFrame(const imaging::Image& frame) override;
    void setDoChromaKeying(bool on) override { DXCVTexture::setDoChromaKeying(on); }

    // Any thread: drops the frame when the last draw took longer than the time since the last
    // accepted frame.
    void setVideoFrame(const imaging::Image& frame) override;
    bool lastFrameWasDropped() const { return m_dropFrame.load(); }
    // Any thread: asks for a redraw unless one came too recently; then a single redraw is
    // armed for when the limit has passed, so the last frame of a stream still shows.
    void updateTexture() override;
    bool isRedrawArmed() const { return m_redrawArmed.load(); }

    // Main thread: draws and measures the draw (the filter chain's evaluation included).
    void drawTextureInRect(const QRectF& destination, const QRectF& source, const DXTextureDrawing& drawing,
                           FWTOpenGLContext& context) override;
    float averageRedrawsPerSecond() const { return m_averageRedrawsPerSecond.load(); }
    double lastFrameRenderTime() const { return m_lastFrameRenderTime.load(); }
    double averageRenderTime() const { return m_averageRenderTime.load(); }
    // For tests: what a draw of that duration ending now would record.
    void recordDraw(double start, double end);

    // Both read the unfiltered current frame (rows from the top).
    std::optional<imaging::Color> colorAtPixel(QPointF point) const override;
    std::optional<imaging::Color> calculateBestChromaKeyColor() const override;

private:
    double now() const { return m_clock(); }
    void armRedraw(double delay);

    Clock m_clock;
    RedrawScheduler m_scheduler;
    imaging::params::ColorMatrix m_matrix;
    double m_gammaPower = 1.0;
    imaging::TiltShiftSettings m_tiltShift;

    std::atomic<double> m_lastFrameRenderTime{0};
    std::atomic<double> m_lastFrameRenderEnd{0};
    std::atomic<double> m_averageRenderTime{0};
    std::atomic<double> m_latestSetVideoFrameTime{0};
    std::atomic<bool> m_dropFrame{false};
    std::atomic<float> m_averageRedrawsPerSecond{0};
    std::atomic<bool> m_redrawArmed{false};
};
