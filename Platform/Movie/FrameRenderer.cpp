/*
 * Turns the enabled video tracks of a movie, or one track, into a single bitmap at a movie time,
 * and finds the next or previous time at which that picture can change. renderMovie and
 * renderTrack collect the tracks and the union of their matrix-mapped rectangles. compose then
 * sizes an ARGB canvas, orders the tracks by layer and passes each one to drawTrack. drawTrack
 * maps the time into the track's media, decodes that sample through a decoder cached per Media
 * pointer, and draws it with FrameCompositor. The pixel layout is converted once, after every
 * track is drawn.
 */
#include "FrameRenderer.h"

#include "FrameCompositor.h"
#include "FrameDecoder.h"
#include "Movie.h"

#include <QTransform>

#include <algorithm>
#include <cmath>

namespace moviekit {

namespace {

// Keeps only the affine part: a, b, c, d, tx, ty become m11, m12, m21, m22, dx, dy, and the third
// column (u, v, w) is dropped. QTransform maps a point as a row vector, as Matrix does, so both
// place the track the same way.
QTransform toTransform(const Matrix& m) {
    return QTransform(m.element(0, 0), m.element(0, 1), m.element(1, 0), m.element(1, 1), m.element(2, 0),
                      m.element(2, 1));
}

// A track needs video type, media and a non-empty size; renderMovie also requires it to be
// enabled.
bool isVisual(const Track& track) {
    return track.mediaType() == MediaType::Video && track.media() && !track.dimensions().isEmpty();
}

// This is the axis-aligned box around the track's rectangle after its matrix, so a rotated track
// counts as covering more than its own area.
QRectF trackBounds(const Track& track) { return track.matrix().mapRect(QRectF(QPointF(0, 0), track.dimensions())); }

} // namespace

FrameRenderer::FrameRenderer() = default;
FrameRenderer::~FrameRenderer() = default;

// The next drawTrack for a media builds a fresh decoder.
void FrameRenderer::reset() { m_decoders.clear(); }

imaging::Bitmap FrameRenderer::renderMovie(const Movie& movie, TimeValue time, QSize size, imaging::PixelLayout layout,
                                           ResultCode* error) {
    std::vector<const Track*> tracks;
    QRectF bounds;
    // Track numbers start at 1. A null QRectF unites to the other rectangle, so the first track's
    // box starts the bounds.
    for (int i = 1; i <= movie.trackCount(); ++i) {
        const Track* track = movie.track(i);
        if (track->isEnabled() && isVisual(*track)) {
            tracks.push_back(track);
            bounds = bounds.united(trackBounds(*track));
        }
    }
    return compose(tracks, bounds, time, size, layout, error);
}

imaging::Bitmap FrameRenderer::renderTrack(const Track& track, TimeValue time, QSize size, imaging::PixelLayout layout,
                                           ResultCode* error) {
    // Enabled state is not checked here, unlike in renderMovie.
    if (!isVisual(track)) {
        *error = Result::InvalidTrack;
        return {};
    }
    return compose({&track}, trackBounds(track), time, size, layout, error);
}

imaging::Bitmap FrameRenderer::compose(const std::vector<const Track*>& tracks, const QRectF& bounds, TimeValue time,
                                       QSize size, imaging::PixelLayout layout, ResultCode* error) {
    // Rounds outward to whole pixels: bounds from x 0.5 to 319.7 give pixels 0 to 320, width 320.
    const QRect pixels = bounds.toAlignedRect();
    if (tracks.empty() || pixels.isEmpty()) {
        *error = Result::InvalidMovie;
        return {};
    }
    if (size.isEmpty()) {
        size = pixels.size();
    }
    // The canvas is always drawn as ARGB, the layout FrameCompositor works on, whatever `layout`
    // asks for.
    imaging::Bitmap canvas(size.width(), size.height(), imaging::PixelLayout::ARGB);
    // Higher layers first; among equal layers, the file's order.
    std::vector<const Track*> order = tracks;
    // A later track lands over earlier ones, so drawing in descending layer order puts lower layer
    // numbers in front; stable_sort keeps the track order for equal layers.
    std::stable_sort(order.begin(), order.end(),
                     [](const Track* a, const Track* b) { return a->layer() > b->layer(); });
    // Movie units per canvas pixel: 640×480 bounds rendered at 320×240 give (2, 2).
    const QPointF scale(double(pixels.width()) / size.width(), double(pixels.height()) / size.height());
    for (const Track* track : order) {
        // The first decode failure discards the whole frame and returns drawTrack's error.
        if (!drawTrack(canvas, *track, time, pixels.topLeft(), scale, error)) {
            return {};
        }
    }
    if (layout != imaging::PixelLayout::ARGB) {
        canvas.convertTo(layout);
    }
    *error = Result::NoError;
    return canvas;
}

bool FrameRenderer::drawTrack(imaging::Bitmap& canvas, const Track& track, TimeValue time, const QPointF& origin,
                              const QPointF& scale, ResultCode* error) {
    TimeValue mediaTime = 0;
    if (!track.mediaTimeAt(time, &mediaTime)) {
        return true; // an empty segment or outside the track: nothing to draw
    }
    const Media* media = track.media();
    // A negative index means no sample covers mediaTime, so the track adds nothing.
    const int64_t sample = media->sampleIndexAtTime(mediaTime);
    if (sample < 0) {
        return true;
    }
    // operator[] inserts an empty slot on first use. Decoders are keyed by Media address, so
    // reset() must run before any drawn media is destroyed.
    std::unique_ptr<FrameDecoder>& decoder = m_decoders[media];
    if (!decoder) {
        decoder = std::make_unique<FrameDecoder>(*media);
    }
    ResultCode rc = Result::NoError;
    const imaging::Bitmap picture = decoder->decodeSample(sample, &rc);
    if (picture.isNull()) {
        *error = rc;
        return false;
    }
    const QSizeF dims = track.dimensions();
    // QTransform's *= applies the left side first, so a point goes from picture pixel to track
    // units, to movie coordinates, to the canvas origin, to canvas pixels. Example: a 1280-pixel
    // picture in a 640-unit track scales by 0.5, and a canvas scale of 2 halves it again.
    QTransform transform = QTransform::fromScale(dims.width() / picture.width(), dims.height() / picture.height());
    transform *= toTransform(track.matrix());
    transform *= QTransform::fromTranslate(-origin.x(), -origin.y());
    transform *= QTransform::fromScale(1.0 / scale.x(), 1.0 / scale.y());
    FrameCompositor::draw(canvas, picture, transform, media->graphicsMode(), media->opColor());
    return true;
}

// offer keeps the candidate nearest to `time` among those strictly on the requested side. A
// direction of 0 accepts none, so the result is `time`.
TimeValue FrameRenderer::interestingVideoTime(const Movie& movie, TimeValue time, int direction) {
    const EditScales base{movie.timeScale(), 600};
    std::optional<TimeValue> best;
    auto offer = [&](TimeValue candidate) {
        if ((direction > 0 && candidate > time) || (direction < 0 && candidate < time)) {
            if (!best || (direction > 0 ? candidate < *best : candidate > *best)) {
                best = candidate;
            }
        }
    };
    for (int i = 1; i <= movie.trackCount(); ++i) {
        const Track* track = movie.track(i);
        if (!track->isEnabled() || !isVisual(*track)) {
            continue;
        }
        const Media* media = track->media();
        // Only mediaScale differs from track to track.
        EditScales scales = base;
        scales.mediaScale = media->timeScale();
        track->editList().forEach([&](const Edit& edit, TimeValue editStart) {
            const TimeValue editEnd = editStart + edit.duration;
            offer(editStart);
            offer(editEnd);
            // Edit ends are already offered above. Sample boundaries are searched only in edits
            // that show media at a positive rate and reach the requested side of `time`.
            if (edit.isEmpty() || edit.rate <= 0 || (editEnd <= time - 1 && direction > 0)
                || (editStart > time + 1 && direction < 0)) {
                return;
            }
            // Sample boundaries inside the edit, around the time.
            const TimeValue local = std::clamp(time - editStart, TimeValue(0), edit.duration - 1);
            const TimeValue mediaAt = edit.mediaTime + mediaUnitsForMovieUnits(local, edit.rate, scales);
            // The sample shown there and its neighbours in shown order.
            SampleInfo shown;
            if (!media->sampleInfo(media->sampleIndexAtTime(mediaAt), &shown)) {
                return;
            }
            const TimeValue shownAt = shown.displayTime();
            // These are the sample covering the unit just before the shown one, the shown one, and
            // the sample covering the unit at its end.
            for (int64_t k : {media->sampleIndexAtTime(shownAt - 1), shown.index,
                              media->sampleIndexAtTime(shownAt + TimeValue(shown.duration))}) {
                SampleInfo info;
                if (!media->sampleInfo(k, &info)) {
                    continue;
                }
                for (TimeValue boundary : {info.displayTime(), info.displayTime() + TimeValue(info.duration)}) {
                    const TimeValue offset = boundary - edit.mediaTime;
                    // Boundaries at or before the edit's media start would map to editStart or
                    // earlier.
                    if (offset <= 0) {
                        continue;
                    }
                    const TimeValue movieOffset = movieUnitsForMediaUnits(offset, edit.rate, scales);
                    // Boundaries that map at or past the edit's end are covered by editEnd.
                    if (movieOffset < edit.duration) {
                        offer(editStart + movieOffset);
                    }
                }
            }
        });
    }
    return best.value_or(time);
}

} // namespace moviekit
