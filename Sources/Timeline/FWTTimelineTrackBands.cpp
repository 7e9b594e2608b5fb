// The sound, cue-video, background and foreground bands: a gradient bar over the track's
// media on the time axis, its waveform when it has sound, its pictures when it has any, and
// the media file's name.
#include "FWTTimelineTrackBandLayout.h"
#include "FWTTimelineView.h"

#include "FWTMovie.h"
#include "FWTMovieTrack.h"
#include "FWTSoundTrack.h"
#include "FWTVideoTrack.h"

#include "DXImage.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// A rectangle of zero or negative width never meets anything here, even where QRectF::intersects
// would flip a negative width and find an overlap. A track whose extent comes out empty therefore
// draws nothing.
bool meets(const QRectF& a, const QRectF& b) { return a.width() > 0 && b.width() > 0 && a.intersects(b); }

} // namespace

// Keeps the band's height and takes its horizontal extent from the track. An image track runs from
// the origin slot to the slot one past the movie's last frame, or to the last slot's right edge
// when that slot is missing. Any other track takes the extent rectForTrack derives from offset and
// duration. The result is inset: band (100, 20, 200, 30) becomes (100.5, 21.5, 199, 27).
QRectF FWTTimelineView::trackRectFor(FWTMovieTrack* track, const QRectF& band) const {
    QRectF t = band;
    if (track->trackRole() == FWTMovieTrack::ImageTrackRole) {
        // An image lasts as long as the movie.
        const int o = m_slots.originIndex();
        const int end = o + int(m_movie->frameCount());
        // Without an origin slot the image track keeps the band's full width.
        if (m_slots.exists(o)) {
            t.setX(m_slots.rect(o).x());
            const double right =
                m_slots.exists(end) ? m_slots.rect(end).x() : m_slots.rect(m_slots.lastIndex()).right();
            t.setWidth(right - t.x());
        }
    } else {
        const QRectF extent = rectForTrack(track);
        t.setX(extent.x());
        t.setWidth(extent.width());
    }
    return QRectF(t.x() + 0.5, t.y() + 1.5, t.width() - 1, t.height() - 3);
}

// Draws the bar in three layers: a gradient fill clipped to the visible part, a highlight line and
// a dark line inside the top and bottom edges, and a border. With `splitAtFirstFrame`, any time
// before the origin slot gets only the border and no fill.
void FWTTimelineView::drawTrackBar(QPainter& p, const QRectF& t, const QRectF& dirty, QColor begin, QColor end,
                                   bool splitAtFirstFrame) {
    (void)dirty;
    const QRectF visible = visibleRect();
    const int o = m_slots.originIndex();
    const double x0 = m_slots.exists(o) ? m_slots.rect(o).x() : t.x();
    // The bar splits only when asked to and when the track starts left of the origin slot, i.e. at
    // a negative offset. With t.x 40 and x0 100, the fill starts at 100 and the stretch from 40 to
    // 100 stays empty.
    const bool split = splitAtFirstFrame && t.x() < x0;
    const QRectF filled = split ? QRectF(x0, t.y(), t.right() - x0, t.height()) : t;

    const QRectF fill = filled.intersected(visible);
    if (!fill.isEmpty()) {
        const QRectF v = toViewport(fill);
        // In viewport terms the gradient runs from bottom to top, so `begin` lies at the bottom of
        // the bar and `end` at its top.
        QLinearGradient g(0, v.bottom(), 0, v.top());
        g.setColorAt(0, begin);
        g.setColorAt(1, end);
        p.fillRect(v, g);
    }
    // These helpers take content coordinates, with y upwards, and flip and scroll each point
    // themselves, much as toViewport does for rectangles.
    const auto hline = [&](double xa, double xb, double y, const QColor& colour) {
        p.setPen(QPen(colour, 1));
        p.drawLine(QPointF(xa - scrollX(), frameHeight() - y), QPointF(xb - scrollX(), frameHeight() - y));
    };
    const auto vline = [&](double x, double ya, double yb, const QColor& colour) {
        p.setPen(QPen(colour, 1));
        p.drawLine(QPointF(x - scrollX(), frameHeight() - ya), QPointF(x - scrollX(), frameHeight() - yb));
    };
    // The highlight sits one point below the top edge and the dark line one point above the bottom
    // edge, since content y grows upwards.
    hline(filled.x(), filled.right(), t.y() + t.height() - 1, m_palette.trackBorderHighlightColor);
    hline(filled.x(), filled.right(), t.y() + 1, m_palette.trackBorderDarkColor);
    const QColor border = m_palette.trackBorderColor;
    if (!split) {
        p.setPen(QPen(border, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(toViewport(t));
        return;
    }
    // Time before the first frame shows as an empty frame.
    hline(x0, t.right(), t.y(), border);
    hline(x0, t.right(), t.y() + t.height(), border);
    vline(t.right(), t.y(), t.y() + t.height(), border);
    hline(t.x(), x0, t.y(), border);
    hline(t.x(), x0, t.y() + t.height(), border);
    vline(t.x(), t.y(), t.y() + t.height(), border);
}

// Draws only the first sound-role track. Its waveform is laid out over the whole band rather than
// the inset track rectangle.
void FWTTimelineView::drawSoundTrackInRect(QPainter& p, const QRectF& dirty) {
    auto* sound = dynamic_cast<FWTSoundTrack*>(m_movie->firstTrackForRole(FWTMovieTrack::SoundTrackRole));
    if (!sound)
        return;
    const QRectF band = rectForSoundTrack();
    const QRectF t = trackRectFor(sound, band);
    if (!meets(t, dirty))
        return;
    // Saturation drops to 0.4 when soundtrack playback is off or the window is not key.
    const bool pale = !m_soundtrackPlaybackEnabled || !isKeyWindow();
    const double s = pale ? 0.4 : 1;
    drawTrackBar(p, t, dirty, FWTTimelinePalette::withSaturationScaled(m_palette.soundBegin, s),
                 FWTTimelinePalette::withSaturationScaled(m_palette.soundEnd, s), true);
    // A minimized timeline shows only the bar and the label.
    if (!minimizeTimelineHeight()) {
        p.setBrush(FWTTimelinePalette::withSaturationScaled(m_palette.soundWave, s));
        drawSoundwaveForTrack(p, sound, nullptr, band, dirty);
    }
    drawTrackLabel(p, QFileInfo(sound->originalMediaFilePath()).fileName(), t, dirty);
    // While the soundtrack is being dragged, a translucent overlay covers the visible part of the
    // track, drawn over the label.
    if (m_isDraggingSoundtrack)
        p.fillRect(toViewport(t.intersected(visibleRect())), m_palette.draggingCompositionColor);
}

// A cue-video track's waveform comes from its child sound track, if it has one, and is drawn
// inside the track rectangle. Thumbnails are left out while that track is dragged.
void FWTTimelineView::drawCueVideoTrackInRect(QPainter& p, const QRectF& dirty) {
    FWTMovieTrack* cue = m_movie->firstTrackForRole(FWTMovieTrack::CueVideoSyncRole);
    if (!cue)
        return;
    const QRectF t = trackRectFor(cue, rectForCueVideoTrack());
    if (!meets(t, dirty))
        return;
    const bool pale = !cue->playbackEnabled() || !isKeyWindow();
    const double s = pale ? 0.4 : 1;
    drawTrackBar(p, t, dirty, FWTTimelinePalette::withSaturationScaled(m_palette.rotoscopeBegin, s),
                 FWTTimelinePalette::withSaturationScaled(m_palette.rotoscopeEnd, s), true);
    // When a child sound track exists, the thumbnails are laid out with `continuous` false.
    auto* child = dynamic_cast<FWTSoundTrack*>(cue->childTrack());
    if (!minimizeTimelineHeight()) {
        if (child) {
            p.setBrush(FWTTimelinePalette::withSaturationScaled(m_palette.rotoscopeWave, s));
            drawSoundwaveForTrack(p, child, cue, t, dirty);
        }
        if (!m_isDraggingRotoscopeTrack) {
            if (auto* video = dynamic_cast<FWTVideoTrack*>(cue))
                drawThumbnailsForTrack(p, video, t, dirty, child == nullptr);
        }
    }
    drawTrackLabel(p, QFileInfo(cue->originalMediaFilePath()).fileName(), t, dirty);
    if (m_isDraggingRotoscopeTrack)
        p.fillRect(toViewport(t.intersected(visibleRect())), m_palette.draggingCompositionColor);
}

// The background and foreground bands share this path. Their bar is never split at the first
// frame, and they have no drag overlay.
void FWTTimelineView::drawTrack(QPainter& p, FWTMovieTrack* track, const QRectF& band, const QRectF& dirty,
                                QColor begin, QColor end, QColor wave) {
    const QRectF t = trackRectFor(track, band);
    if (!meets(t, dirty))
        return;
    const bool pale = !track->playbackEnabled() || !isKeyWindow();
    const double s = pale ? 0.4 : 1;
    drawTrackBar(p, t, dirty, FWTTimelinePalette::withSaturationScaled(begin, s),
                 FWTTimelinePalette::withSaturationScaled(end, s), false);
    auto* child = dynamic_cast<FWTSoundTrack*>(track->childTrack());
    if (!minimizeTimelineHeight()) {
        if (child) {
            p.setBrush(FWTTimelinePalette::withSaturationScaled(wave, s));
            drawSoundwaveForTrack(p, child, track, t, dirty);
        }
        if (auto* video = dynamic_cast<FWTVideoTrack*>(track))
            drawThumbnailsForTrack(p, video, t, dirty, child == nullptr);
    }
    drawTrackLabel(p, QFileInfo(track->originalMediaFilePath()).fileName(), t, dirty);
}

void FWTTimelineView::drawSoundwaveForTrack(QPainter& p, FWTSoundTrack* sound, FWTMovieTrack* parent,
                                            const QRectF& rect, const QRectF& dirty) {
    // The playhead follows the parent's shadow movie when a parent is given, otherwise the sound
    // track's own.
    FWTMovieTrack* timeTrack = parent ? parent : sound;
    FWTTimelineTrackBandLayout::WaveformInputs in;
    in.frameRate = m_movie->movieFrameRate();
    in.offset = sound->offset();
    in.shadowTime = timeTrack->shadowMovieTime();
    in.shadowRunning = timeTrack->shadowMovieIsRunning();
    in.minima = sound->getSoundDataMin();
    in.maxima = sound->getSoundDataMax();
    const auto wave = FWTTimelineTrackBandLayout::waveform(m_slots, in, rect, dirty, visibleRect().width());
    // If the bar buffer cannot be had, nothing is drawn, not even the playhead.
    if (wave.allocationFailed)
        return;
    // All bars in one fill, in the colour the caller chose.
    std::vector<QRectF> bars;
    bars.reserve(wave.bars.size());
    for (const QRectF& bar : wave.bars)
        bars.push_back(toViewport(bar));
    p.save();
    // NoPen leaves only the caller's brush on the bars. save/restore returns the painter's pen and
    // brush to the caller.
    p.setPen(Qt::NoPen);
    p.drawRects(bars.data(), int(bars.size()));
    if (wave.playhead)
        p.fillRect(toViewport(*wave.playhead), m_palette.audioPlayheadColor);
    p.restore();
}

void FWTTimelineView::drawThumbnailsForTrack(QPainter& p, FWTVideoTrack* track, const QRectF& t, const QRectF& dirty,
                                             bool continuous) {
    FWTTimelineTrackBandLayout::PieceInputs in;
    // A non-positive pixel aspect ratio is treated as 1.
    in.pixelAspectRatio = m_movie->moviePixelAspectRatio() > 0 ? m_movie->moviePixelAspectRatio() : 1;
    const QSizeF thumb = track->thumbnailPixelSize();
    in.thumbnailWidth = thumb.width();
    in.thumbnailHeight = thumb.height();
    in.frameRate = m_movie->movieFrameRate();
    in.startTimeCode = m_movie->movieStartTimeCodeInFrames();
    in.offset = track->offset();
    in.duration = track->duration();
    in.continuous = continuous;
    in.magnificationFactor = m_slots.effectiveFactor();
    in.firstMagnifiedOffset = m_slots.firstMagnifiedOffset();
    in.lastMagnifiedOffset = m_slots.lastMagnifiedOffset();
    const QRectF visible = visibleRect();
    const auto pieces = FWTTimelineTrackBandLayout::pieces(m_slots, in, t, dirty, visible.left(), visible.right());
    if (pieces.empty())
        return;
    const bool scrolling = isScrolling();
    // Every thumbnail request of this pass falls between beginGrouping and endGrouping. With no
    // pieces, neither call is made.
    track->beginGrouping();
    for (const auto& piece : pieces) {
        const QRectF target = toViewport(piece.rect);
        // The second argument is false while the scrolling timer runs.
        const std::shared_ptr<DXImage> image = track->thumbnailAtTime(piece.time, !scrolling);
        // A piece whose image or picture is missing is skipped whole, checkerboard included.
        if (!image)
            continue;
        const QImage picture = image->toQImage();
        if (picture.isNull())
            continue;
        // Thumbnail pixels from the track's nominal size to the picture's.
        const double sx = picture.width() / std::max(1.0, in.thumbnailWidth);
        const double sy = picture.height() / std::max(1.0, in.thumbnailHeight);
        const QRectF source(piece.source.x() * sx, 0, piece.source.width() * sx, piece.source.height() * sy);
        const QRectF inset = target.adjusted(1, 1, -1, -1);
        if (piece.fadeLeft || piece.fadeRight) {
            // The picture fades towards the magnified zone: drawn into an image of its own,
            // masked there by the fade image, then drawn over the checkerboard outside the band.
            QImage faded(target.size().toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
            faded.fill(Qt::transparent);
            QPainter fp(&faded);
            fp.drawImage(QRectF(QPointF(0, 0), target.size()), picture, source);
            const QRectF inBand = piece.rect.intersected(piece.fadeBand);
            if (!inBand.isEmpty()) {
                const QImage& mask = piece.fadeLeft ? m_palette.fadeOutGradientImage : m_palette.fadeInGradientImage;
                // The mask offset is measured from the fade band's start, so neighbouring pieces
                // cut consecutive columns of one gradient.
                const double maskX = inBand.x() - piece.fadeBand.x();
                // DestinationIn keeps the picture where the mask is opaque and clears it where the
                // mask is transparent, and only in the columns that lie in the band.
                fp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                fp.drawImage(QRectF(inBand.x() - piece.rect.x(), 0, inBand.width(), target.height()), mask,
                             QRectF(maskX, 0, inBand.width(), mask.height()));
            }
            fp.end();
            // The part of the piece away from the magnified zone gets the checkerboard: left of
            // the band for a left fade, right of it for a right fade.
            const QRectF outside =
                piece.fadeLeft
                    ? QRectF(piece.rect.x(), piece.rect.y(), std::max(0.0, piece.fadeBand.x() - piece.rect.x()),
                             piece.rect.height())
                    : QRectF(piece.fadeBand.right(), piece.rect.y(),
                             std::max(0.0, piece.rect.right() - piece.fadeBand.right()), piece.rect.height());
            const QRectF outsideInset = outside.adjusted(1, 1, -1, -1);
            if (outside.width() > 1 && !outsideInset.isEmpty())
                p.fillRect(toViewport(outsideInset), m_palette.thumbnailCheckerboard);
            p.drawImage(target, faded);
        } else {
            // Here `inset` is already in viewport coordinates, because it comes from `target`.
            if (!inset.isEmpty())
                p.fillRect(inset, m_palette.thumbnailCheckerboard);
            p.drawImage(target, picture, source);
        }
    }
    track->endGrouping();
}

// Nothing is drawn while scrolling or for an empty name. The 9-pixel label sits one point below
// the track's top edge. Its x starts 3 points in, moves past the origin slot and the visible left
// edge, and is pulled back against the right end when it would overrun and still fits. Example: a
// track from 0 to 200 with w 60 and visible.x 170 gives x 173; since 236 > 200 and 63 ≤ 200, x
// becomes 137.
void FWTTimelineView::drawTrackLabel(QPainter& p, const QString& text, const QRectF& t, const QRectF& dirty) {
    if (isScrolling() || text.isEmpty())
        return;
    QFont font = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
    font.setPixelSize(9);
    const QFontMetricsF metrics(font);
    const double w = metrics.horizontalAdvance(text);
    const double h = metrics.height();
    double x = t.x() + 3;
    const double y = t.y() + t.height() - h - 1;
    const int o = m_slots.originIndex();
    if (m_slots.exists(o) && m_slots.rect(o).x() > x)
        x = m_slots.rect(o).x() + 3;
    // The label stays in view while the band scrolls.
    const QRectF visible = visibleRect();
    if (visible.x() > x)
        x = visible.x() + 3;
    if (w + x + 3 > t.right() && w + 3 <= t.width())
        x = t.right() - (w + 3);
    const QRectF box(x, y, w, h);
    if (!meets(box, dirty))
        return;
    // The translucent white backing reaches 2 points beyond the text on the left, on the right and
    // below.
    p.fillRect(toViewport(QRectF(x - 2, y - 2, w + 4, h + 2)), QColor::fromRgbF(1, 1, 1, 0.4f));
    p.setFont(font);
    const QRectF v = toViewport(box).adjusted(0, 0, 1, 0);
    p.setPen(QColor::fromRgbF(1, 1, 1, 0.66f));
    // A white copy one pixel lower goes down first as a shadow; the dark text goes over it.
    p.drawText(v.translated(0, 1), Qt::AlignLeft | Qt::AlignBottom, text);
    p.setPen(QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.95f));
    p.drawText(v, Qt::AlignLeft | Qt::AlignBottom, text);
}
