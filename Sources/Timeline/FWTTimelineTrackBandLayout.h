#pragma once
// What the sound, cue-video and image bands draw, computed without a painter: the waveform
// bars of a sound track over the slots it meets, and the pieces into which a media track's
// thumbnails tile its band. Both walk only the slots and pieces near the dirty rectangle,
// so their cost follows what shows, not the movie's length. Content points, y upwards.
#include "FWTTimelineSlots.h"

#include <QByteArray>
#include <QRectF>

#include <optional>
#include <vector>

namespace FWTTimelineTrackBandLayout {

// --- waveform ---

inline constexpr int PointsPerFrame = 50;

struct WaveformInputs {
    double frameRate = 0;
    double offset = 0;     // the sound track's offset (seconds from the first frame)
    double shadowTime = 0; // the time track's shadow-movie time (seconds)
    bool shadowRunning = false;
    QByteArray minima; // 50 points per frame, 128 is silence
    QByteArray maxima;
};

struct Waveform {
    std::vector<QRectF> bars;       // one point wide each
    std::optional<QRectF> playhead; // the audio playhead while the time track plays
    bool allocationFailed = false;  // the bar buffer could not be had: nothing is drawn
};

// The bars of a waveform drawn in `rect` (its vertical middle is silence), for the slots that
// meet `dirty`; the buffer holds visible width + 50 bars.
Waveform waveform(const FWTTimelineSlots& row, const WaveformInputs& in, const QRectF& rect, const QRectF& dirty,
                  double visibleWidth);

// --- media thumbnails ---

struct PieceInputs {
    double pixelAspectRatio = 1;
    double thumbnailWidth = 0; // the track's thumbnail pixel size
    double thumbnailHeight = 0;
    double frameRate = 0;
    double startTimeCode = 0; // frames
    double offset = 0;        // seconds
    double duration = 0;      // seconds
    bool continuous = true;   // no sound child: pictures everywhere
    double magnificationFactor = 0;
    double firstMagnifiedOffset = 0;
    double lastMagnifiedOffset = 0;
};

struct Piece {
    QRectF rect;           // where it is drawn (already moved right by 0.5)
    double time = 0;       // seconds into the track
    QRectF source;         // in thumbnail pixels (y 0, height th)
    bool fadeLeft = false; // meets the fade band left of the magnified zone
    bool fadeRight = false;
    QRectF fadeBand; // that band
};

// tileW = p × tw ÷ th × 30.5. A zero or missing thumbnail size gives no pieces at all.
double tileWidth(const PieceInputs& in);

// The pieces of a band whose track rectangle is `trackRect`, that meet `dirty`, walking from
// the first piece near the visible part to its right end (`visibleRight`).
std::vector<Piece> pieces(const FWTTimelineSlots& row, const PieceInputs& in, const QRectF& trackRect,
                          const QRectF& dirty, double visibleLeft, double visibleRight);

} // namespace FWTTimelineTrackBandLayout
