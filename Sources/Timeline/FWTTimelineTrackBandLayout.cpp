/*
 * Turns a track's media into drawing rectangles for the slot row's current, possibly magnified
 * layout. waveform spreads PointsPerFrame samples per frame over each slot's real width, giving
 * one-point bars and the playhead line. pieces tiles thumbnails along the track, starting a fresh
 * tile at each whole second of the time code, clipping tiles around the magnified zone and
 * flagging those that need a fade. Both skip work outside the dirty rectangle.
 */
#include "FWTTimelineTrackBandLayout.h"

#include "FWTTimelineGeometry.h"

#include "DXLog.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace FWTTimelineTrackBandLayout {

Waveform waveform(const FWTTimelineSlots& row, const WaveformInputs& in, const QRectF& rect, const QRectF& dirty,
                  double visibleWidth) {
    Waveform out;
    const double r = in.frameRate;
    const int o = row.originIndex();
    const int size = int(std::min(in.minima.size(), in.maxima.size()));
    // base shifts sample indexes by the track's offset, so slot i's samples start at (i − o) ×
    // PointsPerFrame + base; play is the playhead's sample index on the same scale.
    const long base = long(-in.offset * r * PointsPerFrame);
    const long play = long(in.shadowTime * r * PointsPerFrame + base);
    const size_t capacity = size_t(std::ceil(std::max(0.0, visibleWidth) + 50));
    try {
        out.bars.reserve(capacity);
    } catch (const std::bad_alloc&) {
        DXLog(QStringLiteral("Unable to allocate enough vram for Soundwave rects"));
        out.allocationFailed = true;
        return out;
    }
    const double mid = rect.y() + rect.height() / 2;
    const int start = o + int(std::lround(std::floor(r * in.offset)));
    const auto [firstDirty, lastDirty] = row.indexesBetween(dirty.left(), dirty.right());
    const int first = std::max({start, firstDirty, 0});
    // Stops one slot before the last, because each slot's right edge is read from the next slot's
    // x.
    const int last = std::min(lastDirty, row.count() - 2);
    const bool rowMeetsDirty = dirty.bottom() >= rect.y() && dirty.y() <= rect.y() + FWTTimelineSlots::SlotHeight;
    for (int i = first; i <= last && rowMeetsDirty; ++i) {
        const long x0 = long(row.rect(i).x());
        const long x1 = long(row.rect(i + 1).x());
        if (x1 <= x0)
            continue;
        const long slotBase = long(i - o) * PointsPerFrame + base;
        const bool playsHere = in.shadowRunning && play > base && play >= slotBase && play < slotBase + PointsPerFrame;
        for (long x = x0; x < x1; ++x) {
            // A slot's samples are spread over its actual width, so a magnified slot repeats
            // samples.
            const long index = long(double(x - x0) / double(x1 - x0) * PointsPerFrame + slotBase);
            if (playsHere && !out.playhead && index > play)
                out.playhead = QRectF(x, std::trunc(mid - 19), 1, 38);
            if (index < 0 || index >= size)
                continue;
            if (out.bars.size() >= capacity)
                break;
            const int lo = uint8_t(in.minima[int(index)]);
            const int hi = uint8_t(in.maxima[int(index)]);
            // Bytes are read unsigned (0–255) around a centre of 128: lo 100 and hi 160 with mid
            // 50 give a bar at y 22, 60 high.
            out.bars.emplace_back(x, lo + mid - 128, 1, hi - lo);
        }
    }
    return out;
}

double tileWidth(const PieceInputs& in) {
    if (!(in.thumbnailWidth > 0) || !(in.thumbnailHeight > 0))
        return 0;
    // The display aspect ratio times 30.5: a 640 × 480 thumbnail at ratio 1 gives 40.67 points.
    return in.pixelAspectRatio * in.thumbnailWidth / in.thumbnailHeight * 30.5;
}

namespace {

// The part of `a` left of x, or right of it.
QRectF leftOf(const QRectF& a, double x) {
    return QRectF(a.x(), a.y(), std::max(0.0, std::min(a.right(), x) - a.x()), a.height());
}

QRectF rightOf(const QRectF& a, double x) {
    const double left = std::max(a.x(), x);
    return QRectF(left, a.y(), std::max(0.0, a.right() - left), a.height());
}

bool meets(const QRectF& a, const QRectF& b) { return a.width() > 0 && b.width() > 0 && a.intersects(b); }

} // namespace

std::vector<Piece> pieces(const FWTTimelineSlots& row, const PieceInputs& in, const QRectF& trackRect,
                          const QRectF& dirty, double visibleLeft, double visibleRight) {
    std::vector<Piece> out;
    const double tileW = tileWidth(in);
    const double r = in.frameRate;
    // Without a tile width the tiling would never advance.
    if (!(tileW > 0) || !(r > 0))
        return out;
    const auto m = [&](double normal) { return FWTTimelineGeometry::magnifiedOffsetForNormalOffset(row, normal); };
    const QRectF& t = trackRect;
    const double o = in.offset;

    // The first whole second of the time code after the track's start.
    const double a = in.startTimeCode / r;
    // The track time of the time code's first whole-second boundary, moved on by whole seconds to
    // at least the offset: time code 3.75 s with offset 1.1 gives 0.25, then 1.25.
    double b = std::ceil(a) - a;
    if (b <= o) {
        do
            b += 1;
        while (b < o);
    }
    // From here, positions are normal offsets at 8 points per frame; at 24 fps a second is 192
    // points.
    double cur = r * o * 8;
    double next = r * b * 8;
    const double end = r * (o + in.duration) * 8;
    const double second = r * 8;

    // Skip the pieces left of the visible part: whole seconds, then whole tiles.
    bool firstPiece = true;
    const auto [visibleFirst, visibleLast] = row.indexesBetween(visibleLeft, visibleRight);
    (void)visibleLast;
    const double jumpTo = (visibleFirst - row.originIndex()) * 8.0 - 2 * second;
    if (jumpTo > next) {
        // Jumps to the last second boundary at or before jumpTo, then by whole tiles: jumpTo 1000,
        // next 48 and tile 40.67 give boundary 816, then cur 978.67.
        const double boundary = next + std::floor((jumpTo - next) / second) * second;
        cur = boundary;
        next = boundary + second;
        // A start reached by jumping is not the track's start, so it gets no 4-point inset.
        firstPiece = false;
    }
    if (jumpTo > cur + tileW) {
        cur += std::floor((jumpTo - cur) / tileW) * tileW;
        firstPiece = false;
    }

    const QRectF zone(in.firstMagnifiedOffset, t.y(), in.lastMagnifiedOffset - in.firstMagnifiedOffset, t.height());
    const QRectF fadeL(zone.x() - 30, t.y(), 30, t.height());
    const QRectF fadeR(zone.right(), t.y(), 30, t.height());
    const double mEnd = m(end);

    while (true) {
        const double pieceStart = cur;
        const double left = m(cur);
        const double right = m(cur + tileW);
        QRectF p(left, t.y() + 4, right - left, t.height() - 8);
        if (firstPiece) {
            p.setLeft(p.left() + 4);
            firstPiece = false;
        }
        bool cut = false;
        const double mNext = m(next);
        double following;
        // A second boundary inside the tile ends the piece there, and the next piece begins at
        // that boundary.
        if (mNext > p.left() && mNext < p.right()) {
            p.setRight(mNext);
            cut = true;
            following = next;
            next += second;
        } else {
            following = cur + tileW;
        }
        bool behind = false;
        // A piece that starts left of the zone keeps only its part left of the zone; any other
        // piece keeps its part right of the zone and is marked behind.
        if (!in.continuous && in.magnificationFactor > 0 && meets(p, zone)) {
            if (p.left() < zone.left()) {
                p = leftOf(p, zone.left());
            } else {
                p = rightOf(p, zone.right());
                behind = true;
            }
        }
        // Keeps a 4-point inset before the track's end; the piece may shrink to no width.
        if (p.right() > mEnd - 4)
            p.setRight(std::max(p.left(), mEnd - 4));
        if (p.width() > 0 && meets(p, dirty)) {
            Piece piece;
            // Seconds from the track's start: 978.67 points at 24 fps with offset 0 gives about
            // 5.1.
            piece.time = pieceStart / (r * 8) - o;
            piece.rect = QRectF(p.x() + 0.5, p.y(), p.width() - 0.5, p.height());
            const double tw = in.thumbnailWidth;
            // The shown share of a tile in thumbnail pixels, at most the whole thumbnail; a behind
            // piece that is not cut shows the thumbnail's right-hand part.
            const double sw = std::min(piece.rect.width() / tileW * tw, tw);
            double sx = 0;
            if (behind)
                sx = cut ? (piece.rect.x() - (right - tileW)) / tileW * tw : tw - sw;
            piece.source = QRectF(sx, 0, sw, in.thumbnailHeight);
            if (!in.continuous && in.magnificationFactor > 0) {
                // The left band is tested first, so a piece meeting both bands fades only on the
                // left.
                if (meets(piece.rect, fadeL)) {
                    piece.fadeLeft = true;
                    piece.fadeBand = fadeL;
                } else if (meets(piece.rect, fadeR)) {
                    piece.fadeRight = true;
                    piece.fadeBand = fadeR;
                }
            }
            out.push_back(piece);
        }
        cur = following;
        // Past the row's end there is nothing to tile (slots before the origin lie at negative x).
        if (!(cur < end) || !row.exists(row.originIndex() + int(std::floor(cur / 8))) || m(cur) >= visibleRight)
            break;
    }
    return out;
}

} // namespace FWTTimelineTrackBandLayout
