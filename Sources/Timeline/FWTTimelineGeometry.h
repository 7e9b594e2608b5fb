#pragma once
// The timeline's geometry as plain functions of a few numbers, so that it is computed the
// same way by the view, the label column and the tests: the band rectangles (bottom to top:
// markers, ruler, frames, then sound, cue-video, background and foreground), the width the
// content asks for, the origin index, the extent of a track's media and the playhead.
//
// Coordinates are the view's unflipped points: y grows upwards from the bottom edge.
#include "FWTTimelineSlots.h"

#include <QRectF>

#include <optional>
#include <vector>

namespace FWTTimelineGeometry {

inline constexpr double MarkerBandHeight = 13;
inline constexpr double RulerHeight = 13;
inline constexpr double FrameBandMinimumHeight = 18;
inline constexpr double TrackBandHeight = 43;
inline constexpr double MinimizedTrackBandHeight = 19;

// The top edge of a rectangle in these unflipped coordinates (QRectF::bottom() by Qt's naming).
inline double topOf(const QRectF& r) { return r.y() + r.height(); }

struct BandInputs {
    double width = 0; // the view's width W
    bool hasMarkers = false;
    bool magnificationOn = false; // "TimelineMagnification"
    double zoomFactor = 0;        // "TimelineZoomFactor"
    bool minimized = false;       // the label column's minimised heights
    bool hasSoundTrack = false;
    bool hasCueVideoTrack = false;
    bool hasBackgroundTracks = false;
    bool hasForegroundTracks = false;
};

struct Bands {
    QRectF markers;
    QRectF ruler;
    QRectF capture;
    QRectF sound;
    QRectF cueVideo;
    QRectF background;
    QRectF foreground;
};

Bands bands(const BandInputs& in);

// The frame band's height: max(18, floor(40 × z + 18)) with magnification on, else 18.
double captureBandHeight(bool magnificationOn, double zoomFactor);

// One track's extent in seconds, for the desired width.
struct TrackExtent {
    double offset = 0;
    double duration = 0;
};

struct WidthInputs {
    double frameRate = 0;
    unsigned frameCount = 0;
    // The sound track, the first cue-video track and the role-2 background and foreground
    // tracks that exist (image tracks do not count).
    std::vector<TrackExtent> tracks;
    // "Frame End" of the last marker, when there are markers.
    std::optional<int> lastMarkerEnd;
};

// The width the content needs: one second of spare room after everything it shows.
double desiredWidth(const WidthInputs& in);

// The origin index for the earliest track start (seconds, never above 0): slots of time
// before the first frame. It grows when a track starts earlier and never shrinks back.
int originIndexFor(double negativeOffset, double frameRate, int currentOrigin);

// The view width and slot count for the content width the scroll area shows.
double viewWidth(double desiredWidth, int originIndex, double contentWidth);
int slotCountForWidth(double viewWidth, int originIndex);

// The horizontal extent of a track's media (y and height 0); the zero rectangle when its
// start slot lies outside the row.
QRectF rectForTrack(const FWTTimelineSlots& row, double offset, double duration, double frameRate);

// The x of a normal offset (8 points per frame from the first frame) in the current, possibly
// magnified layout; −1 outside the row.
double magnifiedOffsetForNormalOffset(const FWTTimelineSlots& row, double normalOffset);

// The cut point's x: the right edge of the slot before it, or the first frame's left edge at
// cut point 0; nothing when that slot does not exist or the cut point is negative.
std::optional<double> cutPointX(const FWTTimelineSlots& row, int cutPoint);

// The playhead handle (cut-point x − 5, frame band y − 12, 11, 12); zero when there is no cut-point x.
QRectF rectForPlayhead(const FWTTimelineSlots& row, int cutPoint, const QRectF& captureBand);

} // namespace FWTTimelineGeometry
