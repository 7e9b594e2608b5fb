// The timeline's painting: background, ruler, current-frame and onion-skin columns, track
// bands (FWTTimelineTrackBands.cpp), frame cells, markers, cut-point line and playhead. Every
// position is in content points with y upwards and is mapped onto the viewport only when
// drawn, so painting follows what shows and never the movie's length.
#include "FWTTimelineView.h"

#include "FWTCaptureTrack.h"
#include "FWTMovie.h"
#include "FWTMovieConstants.h"
#include "FWTMovieTrack.h"

#include "DXImage.h"
#include "KeyPathObserver.h"

#include <QFontDatabase>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The bold face of the cell numbers: "Amaranth" when installed, else DejaVu Sans Bold.
QFont numberFont(double size) {
    // Function-local static, so the family is chosen once, on the first call, and kept for the
    // rest of the process.
    static const QString family = QFontDatabase::hasFamily(QStringLiteral("Amaranth")) ? QStringLiteral("Amaranth")
                                                                                       : QStringLiteral("DejaVu Sans");
    QFont font(family);
    font.setBold(true);
    // QFont needs a positive pixel size, so the rounded size is floored at 1; a size of 0.4 gives
    // 1.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    return font;
}

// Used at size 10 for the ruler labels and the marker titles.
QFont labelFont(int size) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
    font.setPixelSize(size);
    return font;
}

// Grey level w and alpha a, both from 0 to 1; white(0.0, 0.75) is a translucent black.
QColor white(double w, double a) { return QColor::fromRgbF(float(w), float(w), float(w), float(a)); }

// Used to skip cells and titles outside the dirty area: a needs positive width and non-negative
// height, b positive width, and the two must intersect.
bool meets(const QRectF& a, const QRectF& b) {
    return a.width() > 0 && a.height() >= 0 && b.width() > 0 && a.intersects(b);
}

} // namespace

// Text in content points: the box's bottom-left at (x, y), with an optional shadow offset
// given y upwards.
static void drawText(QPainter& p, const FWTTimelineView& view, const QString& text, const QFont& font, QPointF at,
                     const QColor& colour, const QColor& shadow = {}, QPointF shadowOffset = {}) {
    (void)view;
    // The box is as wide as the text's advance plus one point, and one line height tall.
    const QFontMetricsF metrics(font);
    const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
    p.setFont(font);
    // The box's top is at.y() minus the height, so `at` is its bottom-left in the painter's y-down
    // coordinates. Callers pass positions already shifted by scrollX() and flipped with
    // frameHeight().
    const QRectF box(at.x(), at.y() - size.height(), size.width() + 1, size.height());
    // A default-constructed QColor is invalid, so leaving out the shadow colour draws no shadow.
    if (shadow.isValid()) {
        p.setPen(shadow);
        // The offset's y is negated: (0, 1) puts the shadow one pixel higher on screen, and (0,
        // -1) one pixel lower.
        p.drawText(box.translated(shadowOffset.x(), -shadowOffset.y()), Qt::AlignLeft | Qt::AlignBottom, text);
    }
    p.setPen(colour);
    p.drawText(box, Qt::AlignLeft | Qt::AlignBottom, text);
}

void FWTTimelineView::drawRect(QPainter& p, const QRectF& dirtyRect) {
    // drawMarkersInRect refills the tool-tip list on every paint, so it is emptied first.
    m_markerToolTips.clear();
    const QRectF visible = visibleRect();
    // Only the dirty part that lies inside the content is passed on to the helpers; the clip uses
    // the whole dirty rect.
    const QRectF dirty = dirtyRect.intersected(QRectF(QPointF(0, 0), contentSize()));
    p.save();
    p.setClipRect(toViewport(dirtyRect));
    // The background is repainted only when the dirty rect is at least as tall as the visible
    // rect, or when there is no movie.
    if (dirtyRect.height() >= visible.height() || !m_movie)
        drawBackground(p, dirtyRect);
    if (!m_movie) {
        drawRulerRect(p, dirty);
        p.restore();
        return;
    }
    // The order sets the stacking: ruler, columns, track bands, frame cells, cue outline, then
    // markers and the cut point over everything else.
    drawRulerRect(p, dirty);
    drawFrameColumns(p);
    if (m_movie->hasSoundTrack())
        drawSoundTrackInRect(p, dirty);
    if (m_movie->hasCueVideoTrack())
        drawCueVideoTrackInRect(p, dirty);
    if (m_movie->hasBackgroundTracks()) {
        if (FWTMovieTrack* track = backgroundTrack())
            drawTrack(p, track, rectForBackgroundTrack(), dirty, m_palette.backgroundTrackBegin,
                      m_palette.backgroundTrackEnd, m_palette.backgroundTrackWave);
    }
    if (m_movie->hasForegroundTracks()) {
        if (FWTMovieTrack* track = foregroundTrack())
            drawTrack(p, track, rectForForegroundTrack(), dirty, m_palette.foregroundTrackBegin,
                      m_palette.foregroundTrackEnd, m_palette.foregroundTrackWave);
    }
    drawFramesInRect(p, dirty);
    // The cue video shows its frames one frame ahead: the next frame is outlined in its band.
    FWTMovieTrack* cue =
        m_movie->hasCueVideoTrack() ? m_movie->firstTrackForRole(FWTMovieTrack::CueVideoSyncRole) : nullptr;
    // Frames count from 1 and slot o holds frame 1, so frame n is in slot o + n - 1; this is the
    // slot of the cut-point frame.
    const int cutSlot = m_slots.originIndex() + m_movie->cutPoint() - 1;
    // The outline is drawn only when a cue track is one frame ahead, the cut point is set, and a
    // slot follows the cut-point frame.
    if (cue && cue->shadowMovieIsOneFrameAhead() && m_movie->cutPoint() > 0 && m_slots.exists(cutSlot + 1)) {
        const QRectF n = m_slots.rect(cutSlot + 1);
        const QRectF c = rectForCueVideoTrack();
        p.setPen(QPen(m_palette.frameViewBackgroundColor, 1));
        p.setBrush(Qt::NoBrush);
        // The 1.5 offset puts the 1-point pen on pixel centres, and the width shrinks by 2 so the
        // outline sits inside the slot.
        p.drawRect(toViewport(QRectF(n.x() + 1.5, c.y(), n.width() - 2, c.height())));
    }
    drawMarkersInRect(p, dirty);
    drawCutPoint(p);
    // Pairs with the save above and drops the clip.
    p.restore();
}

void FWTTimelineView::drawBackground(QPainter& p, const QRectF& dirty) {
    const double h = frameHeight();
    // A full-height strip across the dirty range's x extent.
    const QRectF b(dirty.x(), 0, dirty.width(), h);
    const int o = m_slots.originIndex();
    const int frames = m_movie ? int(m_movie->frameCount()) : 0;
    const double first = m_slots.exists(o) ? m_slots.rect(o).x() : 0;
    // The active range runs from the left edge of slot o to the left edge of the slot after the
    // last frame. With origin 2 and 10 frames, that is from slot 2 to slot 12.
    const double last = m_slots.exists(o + frames) ? m_slots.rect(o + frames).x() : 0;
    const QRectF active = dirty.intersected(QRectF(first, 0, last - first, h));
    p.save();
    // Source mode copies the gradient's pixels, alpha included, instead of blending them over what
    // is there.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // With no frames in the dirty range, the whole strip gets the inactive gradient.
    if (active.isEmpty()) {
        p.drawImage(toViewport(b), m_palette.backgroundGradientImage);
    } else {
        const QRectF activeFull(active.x(), 0, active.width(), h);
        p.drawImage(toViewport(activeFull), m_palette.activeBackgroundGradientImage);
        // The parts to the left and right of the active range get the inactive gradient.
        if (activeFull.left() > b.left())
            p.drawImage(toViewport(QRectF(b.left(), 0, activeFull.left() - b.left(), h)),
                        m_palette.backgroundGradientImage);
        if (activeFull.right() < b.right())
            p.drawImage(toViewport(QRectF(activeFull.right(), 0, b.right() - activeFull.right(), h)),
                        m_palette.backgroundGradientImage);
    }
    p.restore();
    if (!m_palette.backgroundTexture.isNull()) {
        // The texture stays fixed to the content while it scrolls.
        QBrush texture(m_palette.backgroundTexture);
        // Shifting the brush by -scrollX() ties the texture's pattern to content positions.
        texture.setTransform(QTransform::fromTranslate(-scrollX(), 0));
        p.fillRect(toViewport(b), texture);
    }
}

void FWTTimelineView::drawRulerRect(QPainter& p, const QRectF& dirty) {
    if (!m_movie)
        return;
    // The rate is truncated to an integer: 29.97 becomes 29. A zero rate returns early, before the
    // modulo below.
    const int r = int(m_movie->movieFrameRate());
    if (r == 0)
        return;
    const int s0 = m_movie->movieStartTimeCodeInFrames();
    const int o = m_slots.originIndex();
    const QRectF ruler = rectForRuler();
    const QFont font = labelFont(10);
    // One second of margin each side, so that labels starting off the dirty part are drawn.
    const auto [first, last] = m_slots.indexesBetween(dirty.left() - r * 8, dirty.right() + r * 8);
    // Slots before the origin hold no frames, so the loop starts at o.
    for (int i = std::max(first, o); i <= last; ++i) {
        const double x = m_slots.rect(i).x();
        // The margin test is repeated on each slot's left edge.
        if (x < dirty.left() - r * 8 || x > dirty.right() + r * 8)
            continue;
        // k is the time code in frames. With s0 = 48, r = 24 and frame position 24, k = 72, a
        // multiple of 24, so a tick is drawn and labelled 00:03.
        const int k = s0 + i - o;
        if (k % r != 0)
            continue;
        // The +0.5 centres the 1-point line on a pixel; a lighter twin is drawn one point to its
        // right.
        const double xl = x + 0.5;
        const auto line = [&](double lx, const QColor& colour) {
            p.setPen(QPen(colour, 1));
            // The line spans the dirty rect's height, flipped from y-up content to y-down viewport
            // with frameHeight().
            p.drawLine(QPointF(lx - scrollX(), frameHeight() - dirty.y()),
                       QPointF(lx - scrollX(), frameHeight() - dirty.y() - dirty.height()));
        };
        line(xl, m_palette.secondMarkerColor);
        line(xl + 1, m_palette.secondMarkerColorLight);
        QString label;
        // Seconds mode shows minutes:seconds of k / r; frames mode shows k padded to five digits,
        // so 72 becomes "00072".
        if (!m_isTimeUnitFrames) {
            const int t = k / r;
            label = QString::asprintf("%02d:%02d", t / 60, t % 60);
        } else {
            label = QString::asprintf("%05d", k);
        }
        // The label starts 4 points right of the tick, with its bottom one point above the ruler's
        // y.
        drawText(p, *this, label, font, QPointF(xl + 4 - scrollX(), frameHeight() - (ruler.y() + 1)), white(0.95, 1.0),
                 white(0.0, 0.75), QPointF(0, 1));
    }
}

void FWTTimelineView::drawFrameColumns(QPainter& p) {
    // The column of the cut-point frame (slot o + c - 1) is shaded from just above the capture
    // band's y to the top of the visible area.
    const int c = m_movie->cutPoint();
    const int o = m_slots.originIndex();
    const QRectF band = rectForCaptureTrack();
    const double y0 = band.y() + 1.5;
    // The top of the visible area in y-up content points.
    const double vtop = visibleRect().y() + visibleRect().height();
    const QColor colour = m_palette.frameViewBackgroundColor;
    if (c > 0 && m_slots.exists(o + c - 1)) {
        const QRectF s = m_slots.rect(o + c - 1);
        FWTMovieTrack* cue =
            m_movie->hasCueVideoTrack() ? m_movie->firstTrackForRole(FWTMovieTrack::CueVideoSyncRole) : nullptr;
        // When the cue video is one frame ahead, the column skips the cue band: the parts below
        // and above it are filled, and the next slot's cue-band cell is filled instead.
        if (cue && cue->shadowMovieIsOneFrameAhead()) {
            const QRectF cv = rectForCueVideoTrack();
            p.fillRect(toViewport(QRectF(s.x() + 1, y0, s.width() - 1, cv.y() - y0)), colour);
            const double above = cv.y() + cv.height();
            p.fillRect(toViewport(QRectF(s.x() + 1, above, s.width() - 1, vtop - above)), colour);
            if (m_slots.exists(o + c)) {
                const QRectF n = m_slots.rect(o + c);
                p.fillRect(toViewport(QRectF(n.x() + 1, cv.y(), n.width() - 1, cv.height())), colour);
            }
        } else {
            p.fillRect(toViewport(QRectF(s.x() + 1, y0, s.width() - 1, vtop - y0)), colour);
        }
    }
    FWTCaptureTrack* capture = m_movie->theCaptureTrack();
    if (!capture || !capture->isOnionSkinning() || c <= 0)
        return;
    // With exactly one track, the skins reach the top of the view; otherwise they stop 2 points
    // below FWTTimelineGeometry::topOf(band).
    const double h = m_movie->trackArray().size() == 1 ? vtop - y0 : FWTTimelineGeometry::topOf(band) - y0 - 2;
    // Skin k shades the k-th frame before the cut point, 0.05 less opaque per step. With alpha
    // 0.4, k = 3 gives 0.25; the alpha is clamped at 0. The loop stops at the origin.
    for (int k = 1; k <= capture->skinCount(); ++k) {
        const int slot = o + c - 1 - k;
        if (slot < o || !m_slots.exists(slot))
            break;
        const QRectF s = m_slots.rect(slot);
        QColor skin = colour;
        skin.setAlphaF(std::max(0.0f, float(colour.alphaF() - 0.05 * k)));
        p.fillRect(toViewport(QRectF(s.x() + 1, y0, s.width() - 1, h)), skin);
    }
}

void FWTTimelineView::drawFramesInRect(QPainter& p, const QRectF& dirty) {
    FWTCaptureTrack* capture = m_movie->theCaptureTrack();
    // n below is the 0-based frame position; slots at or past frameCount are drawn as
    // placeholders.
    const int frameCount = int(m_movie->frameCount());
    const int rate = int(m_movie->movieFrameRate());
    const int s0 = m_movie->movieStartTimeCodeInFrames();
    const bool scrolling = isScrolling();
    const int o = m_slots.originIndex();
    const int selStart = m_movie->selectionStart();
    const int selEnd = m_movie->selectionEnd();
    // The preview movie's dirty range, read once.
    bool previewDirty = false;
    int dirtyStart = 0;
    int dirtyEnd = 0;
    // The preview is read by key from a QObject, once per paint instead of once per cell.
    if (QObject* preview = m_movie->theDXPreviewMovie()) {
        previewDirty = platform::valueForKey(preview, QStringLiteral("previewIsDirty")).toBool();
        dirtyStart = platform::valueForKey(preview, QStringLiteral("previewDirtyStart")).toInt();
        dirtyEnd = platform::valueForKey(preview, QStringLiteral("previewDirtyEnd")).toInt();
    }
    const double bandY = rectForCaptureTrack().y() + 2;
    // Pairs with endGrouping after the loop; nothing returns between the two calls.
    if (capture)
        capture->beginGrouping();
    const auto [first, last] = m_slots.indexesBetween(dirty.left(), dirty.right());
    for (int i = std::max(first, o); i <= last; ++i) {
        const QRectF cell = m_slots.rect(i).translated(0, bandY);
        if (!meets(cell, dirty))
            continue;
        const int n = i - o;
        bool placeholder = n >= frameCount;
        bool selected = false;
        bool isDirty = false;
        if (!placeholder) {
            // The dirty range is 0-based and half-open: start ≤ n < end.
            isDirty = previewDirty && dirtyStart <= n && n < dirtyEnd;
            // The selection is 1-based and inclusive, and 0 means no selection. selStart 3 and
            // selEnd 5 select positions 2 to 4.
            selected = selStart > 0 && selStart - 1 <= n && n <= selEnd - 1;
            // Selected frames being dragged leave placeholder gaps in place.
            if (selected && m_isDraggingFrames)
                placeholder = true;
        }
        // In seconds mode the number is taken modulo the rate, so it counts within each second: s0
        // = 0, rate 24, n = 30 gives 6, which is shown as 7.
        int number = s0 + n;
        if (rate != 0 && !m_isTimeUnitFrames)
            number %= rate;
        std::shared_ptr<DXImage> thumbnail;
        // Thumbnails are only fetched for cells wider than 8 points. Frames are requested from 1,
        // and the second argument is false while scrolling.
        if (cell.width() > 8 && !placeholder && capture)
            thumbnail = capture->thumbnailAtFrame(n + 1, !scrolling);
        drawFrameWithNumber(p, number, cell, thumbnail, placeholder, selected, isDirty, false);
    }
    if (capture)
        capture->endGrouping();
}

void FWTTimelineView::drawFrameWithNumber(QPainter& p, int number, const QRectF& rect,
                                          const std::shared_ptr<DXImage>& thumbnail, bool placeholder, bool selected,
                                          bool dirty, bool dragging) {
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    // inner is the image area; outline is inset by half points so a 1-point pen lands on whole
    // pixels.
    const QRectF inner(x + 3, y + 1, w - 5, h - 2);
    const QRectF outline(x + 2.5, y + 0.5, w - 4, h - 1);
    p.setBrush(Qt::NoBrush);
    // Placeholders and selected frames being dragged get only an outline; other cells get the
    // background image, a thumbnail, a border and a highlight line.
    if (placeholder) {
        p.setPen(QPen(m_palette.framePlaceholderBorderColor, 1));
        p.drawRect(toViewport(outline));
    } else if (selected && m_isDraggingFrames) {
        p.setPen(QPen(m_palette.frameBorderColor, 1));
        p.drawRect(toViewport(outline));
    } else {
        QColor colour = m_palette.frameBorderColor;
        const QImage* image = &m_palette.frameBackgroundImage;
        if (selected) {
            colour = m_palette.selectedInForegroundColor;
            image = &m_palette.frameBackgroundSelectedImage;
        } else if (dirty) {
            image = &m_palette.frameBackgroundDirtyImage;
        }
        // Source mode copies the background image's alpha instead of blending it.
        p.save();
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(toViewport(inner), *image);
        p.restore();
        if (thumbnail && w > 8) {
            const QImage picture = thumbnail->toQImage();
            const double tw = picture.width(), th = picture.height();
            // The pixel aspect ratio widens the thumbnail's width; a non-positive ratio is
            // ignored.
            const double par = m_movie ? m_movie->moviePixelAspectRatio() : 1;
            if (tw > 0 && th > 0) {
                // Fitted into the cell's upper 60 %, centred, on whole pixels.
                QSizeF fitted(par > 0 ? par * tw : tw, th);
                // For example, a 160×120 picture with ratio 1 in a cell 45 wide and 50 tall: inner
                // is 40 wide and the area is 30 tall, so it fits as 40×30, placed 20 points above
                // y.
                fitted.scale(inner.width(), 0.6 * h, Qt::KeepAspectRatio);
                QRectF target(inner.x() + (inner.width() - fitted.width()) / 2,
                              y + 0.4 * h + (0.6 * h - fitted.height()) / 2, fitted.width(), fitted.height());
                target = QRectF(std::round(target.x()), std::round(target.y()), std::round(target.width()),
                                std::round(target.height()));
                // The checkerboard sits one point inside the picture's rect and shows through its
                // transparent parts.
                const QRectF inset = target.adjusted(1, 1, -1, -1);
                if (!inset.isEmpty())
                    p.fillRect(toViewport(inset), m_palette.thumbnailCheckerboard);
                p.drawImage(toViewport(target), picture);
            }
        }
        p.setPen(QPen(colour, 1));
        p.drawRect(toViewport(outline));
        p.setPen(QPen(white(1.0, 0.3), 1));
        // In y-up points, outline.y() is the lower edge, so this line lies one point above the
        // outline's bottom.
        const double ly = frameHeight() - (outline.y() + 1);
        p.drawLine(QPointF(outline.x() + 1 - scrollX(), ly), QPointF(outline.right() - scrollX(), ly));
    }
    if (w > 8) {
        const QString text = QString::number(number + 1);
        // d is the digit count of the shown number + 1. Number 99 shows "100", and
        // ceil(log10(101)) = 3; number 9 shows "10", and ceil(log10(11)) = 2.
        const int d = int(std::ceil(std::log10(number + 2.0)));
        // From three digits up, the font shrinks by 2/d: three digits give 2/3, four give 1/2.
        const double f = d < 3 ? 1 : 2.0 / d;
        // A 40-point cell with two digits gives a 17.5-pixel font.
        const QFont font = numberFont((w / 8) * f * 3.5);
        const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
        // The text is centred one point right of the cell's middle, with its bottom at y + 1;
        // longer numbers are raised by d points.
        const QPointF at(x + 1 + w / 2 - textWidth / 2 - scrollX(), frameHeight() - (d < 3 ? y + 1 : y + 1 + d));
        if (placeholder)
            drawText(p, *this, text, font, at, m_palette.framePlaceholderBorderColor);
        else
            drawText(p, *this, text, font, at, white(0.0, 0.75), white(1.0, 0.66), QPointF(0, -1));
    }
    // Drawn last, so the dragging tint covers the number too.
    if (dragging)
        p.fillRect(toViewport(inner), m_palette.draggingCompositionColor);
}

void FWTTimelineView::drawMarkersInRect(QPainter& p, const QRectF& dirty) {
    // For each marker shown in the timeline: edge lines across the visible height, a translucent
    // band in the marker row, start and end images, a clipped title, and a tool-tip entry.
    const QVariantList markers = m_movie->markersArray();
    if (markers.isEmpty())
        return;
    const QRectF v = visibleRect();
    const QRectF k = rectForMarkers();
    const int o = m_slots.originIndex();
    const QSizeF imageSize = m_palette.markerStartImage.isNull() ? QSizeF(0, 0) : m_palette.markerStartImage.size();
    const QFont font = labelFont(10);
    const QFontMetricsF metrics(font);
    const auto vline = [&](double x, const QColor& colour) {
        p.setPen(QPen(colour, 1));
        p.drawLine(QPointF(x - scrollX(), frameHeight() - v.y()),
                   QPointF(x - scrollX(), frameHeight() - v.y() - v.height()));
    };
    for (int j = 0; j < markers.size(); ++j) {
        const QVariantMap marker = markers.at(j).toMap();
        if (!marker.value(FWTMarkerVisibleInTimelineKey).toBool())
            continue;
        const int start = marker.value(FWTMarkerFrameStartKey).toInt();
        const int end = marker.value(FWTMarkerFrameEndKey).toInt();
        // With no slots there is nothing to place a marker against.
        if (m_slots.count() == 0)
            continue;
        // An edge without a slot sits at the nearest end of the row, so the rest still shows.
        const int startSlot = std::clamp(o + std::max(start, 0), 0, m_slots.lastIndex());
        const int endSlot = std::clamp(o + std::max(end, 1) - 1, 0, m_slots.lastIndex());
        const double xs = m_slots.rect(startSlot).x();
        const double xe = m_slots.rect(endSlot).right();
        // An edge line is drawn only when its slot's left edge is strictly inside the visible
        // rect.
        const bool startInView = v.x() < xs && xs < v.right();
        const double endLeft = m_slots.rect(endSlot).x();
        const bool endInView = v.x() < endLeft && endLeft < v.right();
        // An invalid colour falls back to grey. The darker shade, blended 30% towards black, marks
        // the selected parts.
        QColor c = FWTMovie::markerColorForIndex(marker.value(FWTMarkerColorKey).toInt());
        if (!c.isValid())
            c = Qt::gray;
        c.setAlphaF(0.33f);
        const QColor darker = FWTTimelinePalette::blended(c, QColor::fromRgbF(0, 0, 0, 1), 0.3);
        const bool selected = j == m_indexOfSelectedMarker;
        // Bit 1 of m_markerSelection selects the start and bit 2 the end; 3, both together,
        // darkens the whole band.
        const bool startSelected = selected && (m_markerSelection & 1);
        const bool endSelected = selected && (m_markerSelection & 2);
        if (startInView)
            vline(xs + 0.5, startSelected ? darker : c);
        if (endInView)
            vline(xe + 0.5, endSelected ? darker : c);
        const QRectF span(xs + 0.5, k.y(), xe - xs, k.height());
        const QRectF filled = span.intersected(dirty);
        if (!filled.isEmpty())
            p.fillRect(toViewport(filled), selected && m_markerSelection == 3 ? darker : c);
        const QImage& startImage = startSelected ? m_palette.markerStartOverImage : m_palette.markerStartImage;
        if (!startImage.isNull())
            p.drawImage(toViewport(QRectF(span.topLeft(), imageSize)), startImage);
        // The end image is drawn only when the span is wider than two images, so the two images
        // never overlap.
        if (span.width() > 2 * imageSize.width()) {
            const QImage& endImage = endSelected ? m_palette.markerEndOverImage : m_palette.markerEndImage;
            if (!endImage.isNull())
                p.drawImage(toViewport(QRectF(span.x() + span.width() - imageSize.width(), span.y(), imageSize.width(),
                                              imageSize.height())),
                            endImage);
        }
        const QString title = marker.value(FWTMarkerTextKey).toString();
        const QSizeF textSize(metrics.horizontalAdvance(title), metrics.height());
        // The title starts 2 points after the start image and is cut to the rest of the span and
        // the row's height.
        const QRectF titleRect(span.x() + imageSize.width() + 2, span.y(),
                               std::min(textSize.width(), span.width() - (imageSize.width() + 2)),
                               std::min(textSize.height(), span.height()));
        if (titleRect.width() > 0 && meets(titleRect, dirty)) {
            p.save();
            const QRectF box = toViewport(titleRect);
            // The clip is narrowed so a long title is cut at its box; the save and restore keep
            // this from the next marker.
            p.setClipRect(box, Qt::IntersectClip);
            p.setFont(font);
            p.setPen(white(0.0, 0.5));
            p.drawText(box.translated(0, -1), Qt::AlignLeft | Qt::AlignBottom, title);
            p.setPen(white(1.0, 0.8));
            p.drawText(box, Qt::AlignLeft | Qt::AlignBottom, title);
            p.restore();
        }
        // The span is kept in content points, and only markers that have a description get an
        // entry.
        if (marker.contains(FWTMarkerDescriptionKey))
            m_markerToolTips.emplace_back(span, marker.value(FWTMarkerDescriptionKey).toString());
    }
}

void FWTTimelineView::drawCutPoint(QPainter& p) {
    // An empty optional means there is no position for the cut point, and nothing is drawn.
    const auto x = FWTTimelineGeometry::cutPointX(m_slots, m_movie->cutPoint());
    if (!x)
        return;
    const double yb = rectForCaptureTrack().y() + 2;
    p.setPen(QPen(m_palette.cutPointLineColor, 1));
    // The line runs from 3 points below the capture band's offset up to the top of the viewport.
    p.drawLine(QPointF(*x + 0.5 - scrollX(), frameHeight() - (yb - 3)), QPointF(*x + 0.5 - scrollX(), 0));
    const QImage& image =
        m_isMouseDownInPlayhead ? m_palette.cutPointIndicatorOverImage : m_palette.cutPointIndicatorImage;
    if (!image.isNull())
        p.drawImage(toViewport(QRectF(QPointF(*x - 5, yb - 15), QSizeF(image.size()))), image);
}
