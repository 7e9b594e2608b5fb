#pragma once

#include "MovieTypes.h"
#include "ResultCode.h"

#include "Bitmap.h"
#include "PixelLayout.h"

#include <QRectF>
#include <QSize>

#include <map>
#include <memory>

namespace moviekit {

class FrameDecoder;
class Media;
class Movie;
class Track;

// The one compositor of movie pictures (thumbnails, the preview render, exports).
//
// renderMovie() draws every enabled video track of a movie at a movie time: tracks of higher
// layer numbers first, so lower layers end up in front; each track's media picture is
// scaled to the track's dimensions, placed by the track's matrix, and drawn with its media's
// graphics mode. The canvas is the movie's natural bounds (the movie matrix is not applied),
// scaled to the requested size; pixels no track covers stay transparent (all bytes 0).
//
// A renderer keeps a decoder per media it has drawn, so reuse one renderer for a run of
// frames. It belongs to one thread, as do the movies it draws.
class FrameRenderer {
public:
    FrameRenderer();
    ~FrameRenderer();
    FrameRenderer(const FrameRenderer&) = delete;
    FrameRenderer& operator=(const FrameRenderer&) = delete;

    // The picture of all enabled video tracks at `time` (movie units). An empty `size` means
    // the natural size. An empty movie (no enabled video track) gives a null bitmap and
    // InvalidMovie; an undecodable sample gives a null bitmap and that error.
    imaging::Bitmap renderMovie(const Movie& movie, TimeValue time, QSize size, imaging::PixelLayout layout,
                                ResultCode* error);
    // The picture of one track alone (enabled or not), over the rectangle it covers in the
    // movie; an empty `size` means that rectangle's size.
    imaging::Bitmap renderTrack(const Track& track, TimeValue time, QSize size, imaging::PixelLayout layout,
                                ResultCode* error);

    // The next (direction > 0) or previous (direction < 0) time at which the picture of the
    // movie's enabled video tracks may change: a sample or edit boundary strictly after
    // (before) `time`. Answers `time` itself when there is none.
    static TimeValue interestingVideoTime(const Movie& movie, TimeValue time, int direction);

    // Forgets the decoders (call when media the renderer has seen may be destroyed).
    void reset();

private:
    // Draws one track onto the canvas whose pixel (0, 0) is at `origin` in movie coordinates
    // and whose pixels are `scale` movie units apart.
    bool drawTrack(imaging::Bitmap& canvas, const Track& track, TimeValue time, const QPointF& origin,
                   const QPointF& scale, ResultCode* error);
    imaging::Bitmap compose(const std::vector<const Track*>& tracks, const QRectF& bounds, TimeValue time, QSize size,
                            imaging::PixelLayout layout, ResultCode* error);

    std::map<const Media*, std::unique_ptr<FrameDecoder>> m_decoders;
};

} // namespace moviekit
