#pragma once
// A texture whose picture stays an image recipe: the live pictures of capture sources. It
// holds the latest frame (moved to the origin), an optional plain (unfiltered, unscaled)
// version for views that want the raw picture, and a processed version computed when first
// drawn. Frames arrive on capture threads and are only stored there ("latest frame wins": a
// new frame replaces one not yet drawn); filtering and drawing run on the main thread, where
// the recipe is evaluated into a texture that is reused from frame to frame.
#include "DXTexture.h"

#include "Image.h"

#include <mutex>

class DXCVTexture : public DXTexture {
public:
    explicit DXCVTexture(const QString& name);
    ~DXCVTexture() override;

    bool isTextureOk() const override;

    // Any thread. Stores the frame with its extent moved to (0, 0); the requested size becomes
    // its size (not ok for none). Observers are not told: the feeder calls updateTexture().
    virtual void setVideoFrame(const imaging::Image& frame);
    imaging::Image videoFrame() const;
    // Any thread. The unfiltered source frame; sets sourceSize.
    void setPlainVideoFrame(const imaging::Image& frame);
    imaging::Image plainVideoFrame() const;
    // Main thread. The current frame through applyFiltersToFrame(), computed once per frame.
    imaging::Image processedVideoFrame();
    // The filters of this kind of texture (none here).
    virtual imaging::Image applyFiltersToFrame(const imaging::Image& frame);

    // Any thread: the processed frame is stale; the observers hear of it on the main thread.
    void updateTexture() override;

    void drawTextureInRect(const QRectF& destination, const QRectF& source, const DXTextureDrawing& drawing,
                           FWTOpenGLContext& context) override;

protected:
    // The recipe a drawing with these arguments shows.
    imaging::Image imageForDrawing(const DXTextureDrawing& drawing);

private:
    mutable std::recursive_mutex m_videoFrameLock;
    imaging::Image m_videoFrame;
    imaging::Image m_processedVideoFrame;
    bool m_isFrameProcessed = false;
    mutable std::recursive_mutex m_plainVideoFrameLock;
    imaging::Image m_plainVideoFrame;
};
