#pragma once
// The role-1 track: the video track of the project movie that holds every frame. A captured
// picture is rendered on the processor into 32-bit A,R,G,B pixels, top row first, stored once
// as a 'raw ' sample of 100 units, and inserted frame-count times at the cut point as
// references to that one sample.
#include "FWTVideoTrack.h"

#include "Bitmap.h"
#include "Image.h"

class FWTCaptureTrack : public FWTVideoTrack {
    Q_OBJECT
public:
    FWTCaptureTrack();

    // 0, -50 for an empty picture or a track without toolbox track, or the toolbox's code of
    // the first failing media step. The undo point is made after rendering, before storing.
    int32_t insertFrameAtCutPoint(const imaging::Image& frame, unsigned frameCount, bool applyFilters);

    // Editing stored frames (frame numbers from 1, positions 0 … frame count). Each makes an
    // undo point first and ends with the track's edited notification.
    // Deletes frames first … first + n − 1; the frame view follows the cut point.
    void removeSelectionAtFrame(int first, int frameDuration);
    // Moves (or, duplicating, copies) frames first … last to position `point`; false when
    // refused (an empty range, or a point inside the range).
    bool moveFramesStarting(int first, int last, int point, bool duplicating);
    // Reverses the order of the selected frames (two or more); 0 or the toolbox's code.
    int16_t reverseFramesInSelection();

    // Onion skins are the onion-skin work's; the capture track keeps their settings.
    int skinCount() const { return m_skinCount; }
    int onionSkinningGraphicsMode() const { return m_onionSkinningGraphicsMode; }
    bool isOnionSkinning() const { return m_isOnionSkinning; }

    void prepareForSave() override;
    void restoreAfterSave() override;

    // The size of the reused render buffer (tests: a new size makes a new buffer).
    QSize downloadBufferSize() const { return {m_downloadBuffer.width(), m_downloadBuffer.height()}; }

private:
    void updateFrameDownloadBufferForFrame(int width, int height);

    int m_skinCount = 0;
    int m_onionSkinningGraphicsMode = 260;
    bool m_isOnionSkinning = false;
    // Reused while the frame size stays: a fresh frame-sized buffer per capture is slow.
    imaging::Bitmap m_downloadBuffer;
};
