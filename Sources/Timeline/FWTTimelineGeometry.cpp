/*
 * Computes the timeline layout. bands stacks the marker, ruler, capture and track bands, placing
 * each one at topOf the band before it. The width and slot functions work in 8 units per frame,
 * with the track bands inset by 48. The rect, offset and cut-point functions map times and cut
 * points onto a FWTTimelineSlots row, whose slots may be wider than 8 when magnified, by finding a
 * slot and adding a fraction of that slot's width.
 */
#include "FWTTimelineGeometry.h"

#include <algorithm>
#include <cmath>

namespace FWTTimelineGeometry {

// Without magnification, the band keeps its minimum height. With it, the height is floor(40 × zoom
// + 18) but never below the minimum; zoom 1.5 gives 78.
double captureBandHeight(bool magnificationOn, double zoomFactor) {
    if (!magnificationOn)
        return FrameBandMinimumHeight;
    return std::max(FrameBandMinimumHeight, std::floor(40 * zoomFactor + 18));
}

Bands bands(const BandInputs& in) {
    Bands b;
    const double w = in.width;
    const double trackHeight = in.minimized ? MinimizedTrackBandHeight : TrackBandHeight;
    // Without markers, the marker band has zero height, so the ruler takes the top place.
    b.markers = QRectF(0, 0, w, in.hasMarkers ? MarkerBandHeight : 0);
    b.ruler = QRectF(0, topOf(b.markers), w, RulerHeight);
    // The capture band and the track bands start at x 48, while the markers and the ruler start at
    // 0.
    b.capture = QRectF(48, topOf(b.ruler), w, captureBandHeight(in.magnificationOn, in.zoomFactor));
    const double frameTop = topOf(b.capture);
    double soundY = frameTop;
    double soundHeight = 0;
    if (in.hasSoundTrack) {
        soundHeight = trackHeight;
        if (!in.minimized) {
            // A full sound band overlaps the upper part of the frame band, where magnified
            // cells grow.
            const double m = in.magnificationOn ? in.zoomFactor * 0.5 : 0;
            // A full sound band starts 21 above the frame top, raised by floor(zoom / 2) more when
            // magnified, but never above 18 below the capture band's y. With frameTop 80, capture
            // y 20 and zoom 4, that is max(80 − 21 − 2, 38) = 57.
            soundY = std::max(frameTop - 21 - std::floor(m), b.capture.y() + 18);
        }
    }
    // Without a sound track, this band has zero height at the frame top, so the cue video band
    // follows directly.
    b.sound = QRectF(48, soundY, w, soundHeight);
    b.cueVideo = QRectF(48, topOf(b.sound), w, in.hasCueVideoTrack ? trackHeight : 0);
    b.background = QRectF(48, topOf(b.cueVideo), w, in.hasBackgroundTracks ? trackHeight : 0);
    b.foreground = QRectF(48, topOf(b.background), w, in.hasForegroundTracks ? trackHeight : 0);
    return b;
}

double desiredWidth(const WidthInputs& in) {
    const double f = in.frameRate;
    double x1 = 0;
    double x2 = 48;
    for (const TrackExtent& t : in.tracks) {
        // Track offset and duration are multiplied by the frame rate and 8. A negative offset
        // pushes x1 below 0, which widens the view to the left.
        const double s = t.offset * f * 8;
        const double e = s + t.duration * f * 8;
        x1 = std::min(x1, s);
        x2 = std::max(x2, e);
    }
    if (in.lastMarkerEnd)
        x2 = std::max(x2, *in.lastMarkerEnd * 8.0 + 48);
    x2 = std::max(x2, in.frameCount * 8.0 + 48);
    // Adds frameRate × 8 of margin. For example, with rate 10, one track at offset −1 lasting 5,
    // and 30 frames: x1 = −80, x2 = 320, width = 80 + 320 + 80 = 480.
    return f * 8 + x2 - x1;
}

int originIndexFor(double negativeOffset, double frameRate, int currentOrigin) {
    if (negativeOffset < 0)
        return int(std::rint(std::ceil(frameRate * std::fabs(negativeOffset))));
    return currentOrigin;
}

double viewWidth(double desired, int originIndex, double contentWidth) {
    // Removes the origin's slots from the desired width, never going below the content width, and
    // floors the result.
    return std::floor(std::max(desired - originIndex * 8.0, contentWidth));
}

int slotCountForWidth(double width, int originIndex) {
    // Counts the slots covering the origin plus the width, rounded up: width 100 with origin 2
    // gives ceil(116 / 8) = 15.
    return int(std::rint(std::ceil((originIndex * 8.0 + width) * 0.125)));
}

QRectF rectForTrack(const FWTTimelineSlots& row, double offset, double duration, double frameRate) {
    const int o = row.originIndex();
    const double startFrames = offset * frameRate;
    // The start slot is the origin plus the whole frames. The leftover fraction places x inside
    // that slot by its real width, so magnified slots scale it.
    const int start = o + int(std::lround(std::floor(startFrames)));
    // A start outside the row gives an empty rect.
    if (!row.exists(start))
        return {};
    const QRectF s = row.rect(start);
    const double x = s.x() + (startFrames - std::floor(startFrames)) * s.width();
    const double endFrames = (offset + duration) * frameRate;
    // The end slot is clamped to the row's last slot.
    const int end = std::min(row.lastIndex(), o + int(std::lround(std::floor(endFrames))));
    const QRectF e = row.rect(end);
    const double width = e.x() + (endFrames - std::floor(endFrames)) * e.width() - x;
    // Only x and width are set; y and height are left at 0.
    return QRectF(x, 0, width, 0);
}

double magnifiedOffsetForNormalOffset(const FWTTimelineSlots& row, double normalOffset) {
    // An unmagnified offset has 8 units per slot. Offset 20 gives k = 2 and lands halfway through
    // slot origin + 2. A slot outside the row gives −1.
    const double k = std::floor(normalOffset / 8);
    const int index = row.originIndex() + int(k);
    if (!row.exists(index))
        return -1;
    const QRectF s = row.rect(index);
    return s.x() + (normalOffset / 8 - k) * s.width();
}

std::optional<double> cutPointX(const FWTTimelineSlots& row, int cutPoint) {
    if (row.count() == 0 || cutPoint < 0)
        return std::nullopt;
    const int o = row.originIndex();
    // A cut point n > 0 lies on the right edge of slot n − 1, counted from the origin. Cut point 0
    // lies on the left edge of the origin slot.
    if (cutPoint > 0) {
        if (!row.exists(o + cutPoint - 1))
            return std::nullopt;
        return row.rect(o + cutPoint - 1).right();
    }
    if (!row.exists(o))
        return std::nullopt;
    return row.rect(o).left();
}

QRectF rectForPlayhead(const FWTTimelineSlots& row, int cutPoint, const QRectF& captureBand) {
    const auto x = cutPointX(row, cutPoint);
    if (!x)
        return {};
    // The playhead is 11 wide, running from x − 5 to x + 6, and 12 high, sitting directly above
    // the capture band.
    return QRectF(*x - 5, captureBand.y() - 12, 11, 12);
}

} // namespace FWTTimelineGeometry
