/*
 * Draws one thumbnail cell of the image browser: an optional rounded highlight, the item's picture
 * fitted into the padded area with a shadow, a border and a used mark, or a dashed placeholder
 * while there is no picture, and a title shortened to fit a strip below. The rectangles chain:
 * drawRectForBounds removes the padding, imageRectForBounds removes the title strip, placeImage
 * fits the picture, and the mark band and mark are laid out from that picture. Drawing records
 * m_imageRect and m_titleRect, and caches the scaled pixmap in QPixmapCache and the shortened
 * title in the cell.
 */
#include "DXImageBrowserCell.h"

#include "DXImageBrowserItem.h"
#include "DXImageBrowserView.h"
#include "ImageBrowserShadow.h"

#include <QApplication>
#include <QDebug>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmapCache>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal kShadowBlurRadius = 3.5;
constexpr qreal kShadowOffsetDown = 2;    // the shadow falls below the picture
constexpr qreal kContrastThreshold = 0.4; // below: a dark background, light contrast colours

QColor deviceWhite(qreal white, qreal alpha) {
    // Only the grey level is clamped to 0..1; alpha is passed through.
    white = std::clamp<qreal>(white, 0, 1);
    return QColor::fromRgbF(float(white), float(white), float(white), float(alpha));
}

// The picture at `size` device-independent pixels, scaled once and kept in the pixmap cache:
// thumbnails are never rescaled while a cell is painted again. `key` names the result.
QPixmap scaledPixmap(const QImage& image, const QSizeF& size, qreal devicePixelRatio, QString* key) {
    // Example: 100x75 at ratio 2 gives 200x150 pixels; an empty size returns a null pixmap and
    // leaves `key` untouched.
    const QSize pixels = (size * devicePixelRatio).toSize();
    if (pixels.isEmpty()) {
        return {};
    }
    *key = QStringLiteral("dxib-thumb/%1/%2x%3@%4")
               .arg(image.cacheKey())
               .arg(pixels.width())
               .arg(pixels.height())
               .arg(devicePixelRatio);
    QPixmap pixmap;
    // The key holds the image's cache key, the pixel size and the ratio, so another picture, size
    // or screen gets its own entry; the same key also names the shadow.
    if (!QPixmapCache::find(*key, &pixmap)) {
        pixmap = QPixmap::fromImage(
            image.size() == pixels ? image : image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        pixmap.setDevicePixelRatio(devicePixelRatio);
        QPixmapCache::insert(*key, pixmap);
    }
    return pixmap;
}

// A rectangle mirrored top to bottom inside `about`.
QRectF flippedWithin(const QRectF& r, const QRectF& about) {
    // Example: `about` from y 10 to 110 and r from 10 to 38 give r from 82 to 110, the same height
    // at the far end.
    return QRectF(r.x(), about.top() + about.bottom() - r.bottom(), r.width(), r.height());
}

} // namespace

DXImageBrowserCell::DXImageBrowserCell()
    : m_selectionColor(selectedControlColor()), m_backgroundColor(controlBackgroundColor()) {}

DXImageBrowserCell::DXImageBrowserCell(std::shared_ptr<DXImageBrowserItem> item) : DXImageBrowserCell() {
    setRepresentedImageBrowserItem(std::move(item));
}

DXImageBrowserCell::~DXImageBrowserCell() = default;

QSizeF DXImageBrowserCell::scaleSize(const QSizeF& s, const QSizeF& t) {
    if (s == t) {
        return s;
    }
    // The larger ratio fits `s` inside `t` with its aspect kept, scaling down or up: 400x300 into
    // 100x100 gives k 4 and 100x75.
    const qreal k = std::max(s.width() / t.width(), s.height() / t.height());
    // A zero, negative, infinite or NaN factor, as from an empty size, gives 0x0.
    if (!(k > 0) || !std::isfinite(k)) {
        return QSizeF(0, 0);
    }
    return QSizeF(std::trunc(s.width() / k), std::trunc(s.height() / k));
}

qreal DXImageBrowserCell::miniFontSize() {
    // Resolving a font goes through the font configuration: once per process, not per cell.
    static const qreal size = [] {
        const QFontInfo info(QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont));
        // A font without a positive pixel size falls back to 9.
        return info.pixelSize() > 0 ? qreal(info.pixelSize()) : 9.0;
    }();
    return size;
}

QFont DXImageBrowserCell::titleFont() {
    static const QFont font = [] {
        QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        f.setPixelSize(int(miniFontSize()));
        return f;
    }();
    return font;
}

QString DXImageBrowserCell::shortenedTitle(const QString& title, qreal availableWidth,
                                           const std::function<qreal(const QString&)>& measure) {
    // Work on code points so that a name from a camera or a disk never loses half of a
    // surrogate pair.
    QList<uint> points = title.toUcs4();
    QString text = title;
    while (measure(text) > availableWidth) {
        const qsizetype n = points.size();
        // Each pass replaces four code points around the middle with one ellipsis: 11 code points
        // give p 4 and 8 left, then p 2 and 5 left.
        const qsizetype p = (n - 1) / 2 - 1;
        // Stops when the four would reach the last code point, as at 5 code points, so a title can
        // come back still wider than the room.
        if (p < 0 || p + 4 >= n - 1) {
            break;
        }
        points.remove(p, 4);
        points.insert(p, 0x2026);
        // QList<uint> and char32_t have the same size, so the code points are reused as UTF-32.
        text = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), points.size());
    }
    return text;
}

QColor DXImageBrowserCell::controlBackgroundColor() {
    return QApplication::palette().color(QPalette::Active, QPalette::Base);
}

QColor DXImageBrowserCell::selectedControlColor() {
    return QApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

QColor DXImageBrowserCell::secondarySelectedControlColor() {
    // A neutral grey as light as the inactive highlight: the selection stays visible without
    // claiming the focus, even where a style gives both states one colour.
    const QColor inactive = QApplication::palette().color(QPalette::Inactive, QPalette::Highlight);
    // The grey is never darker than 0.75 lightness.
    const float lightness = std::max(0.75f, inactive.lightnessF());
    return QColor::fromRgbF(lightness, lightness, lightness);
}

void DXImageBrowserCell::setRepresentedImageBrowserItem(std::shared_ptr<DXImageBrowserItem> item) {
    // The same item again keeps the cached title; the name is read only when the item changes, and
    // a null item gives a null name and so no title strip.
    if (item == m_item) {
        return;
    }
    m_item = std::move(item);
    m_imageName = m_item ? m_item->imageTitle() : QString();
}

QSizeF DXImageBrowserCell::imageSize() const {
    if (!m_item) {
        return QSizeF(0, 0);
    }
    const QString& type = m_item->imageRepresentationType();
    const QImage image = m_item->imageRepresentation();
    if (image.isNull()) {
        return QSizeF(0, 0);
    }
    // The type is matched by address against the two constants, so only those objects count, not
    // an equal string; an unmatched type gives 0x0.
    if (&type == &NSImageRepresentation) {
        return image.deviceIndependentSize();
    }
    if (&type == &CGImageRepresentation) {
        return QSizeF(image.size());
    }
    return QSizeF(0, 0);
}

QRectF DXImageBrowserCell::drawRectForBounds(const QRectF& frame) const {
    return frame.adjusted(m_innerPadding.width(), m_innerPadding.height(), -m_innerPadding.width(),
                          -m_innerPadding.height());
}

QRectF DXImageBrowserCell::imageRectForBounds(const QRectF& frame) const {
    QRectF area = drawRectForBounds(frame);
    if (!m_imageName.isNull() && m_drawImageNames) {
        // The title strip is one pixel taller than the small font size and is removed only when a
        // name exists and names are drawn.
        area.setHeight(area.height() - (miniFontSize() + 1));
    }
    return area;
}

QRectF DXImageBrowserCell::titleRectForBounds(const QRectF& frame) const {
    if (m_imageName.isNull()) {
        return QRectF();
    }
    const QRectF area = drawRectForBounds(frame);
    const qreal height = miniFontSize() + 1;
    return QRectF(area.x(), area.bottom() - height, area.width(), height);
}

QRectF DXImageBrowserCell::placeImage(const QSizeF& natural, const QRectF& area) {
    const QSizeF s = scaleSize(natural, area.size());
    // Centres the picture, truncating: area (0, 0, 120, 100) and a 100x75 picture give x 10,
    // bottom trunc(87.5) = 87 and y 12.
    const qreal x = std::trunc(area.x() + (area.width() - s.width()) * 0.5);
    const qreal bottom = std::trunc(area.y() + area.height() - (area.height() - s.height()) * 0.5);
    return QRectF(x, bottom - s.height(), s.width(), s.height());
}

QRectF DXImageBrowserCell::markBandRectForBounds(const QRectF& frame) const {
    const QRectF image = placeImage(imageSize(), imageRectForBounds(frame));
    // 28 percent of the picture's height, at least 10 but never more than the whole height: 75
    // gives 21, 30 gives 10, 8 gives 8.
    const qreal thickness = std::min(image.height(), std::max<qreal>(10, 0.28 * image.height()));
    return QRectF(image.x(), image.y(), image.width(), thickness);
}

QRectF DXImageBrowserCell::markRectForBounds(const QRectF& frame) const {
    const QRectF band = markBandRectForBounds(frame);
    const qreal side = std::min(band.height(), band.width());
    const QRectF square(band.right() - side, band.y(), side, band.height());
    // The square at the band's right end is inset on each side by 2 percent of the cell's width,
    // so 130 wide gives 2.6.
    const qreal inset = 0.02 * frame.width();
    return square.adjusted(inset, inset, -inset, -inset);
}

QImage DXImageBrowserCell::sharedThumbnailMarkImage() const { return {}; }

QImage DXImageBrowserCell::sharedThumbnailMarkBandImage() const { return {}; }

void DXImageBrowserCell::drawWithFrame(QPainter& painter, const QRectF& frame, const DXImageBrowserView* view) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);

    if (m_highlighted) {
        const qreal r = m_selectionCornerRadius;
        QPainterPath highlight;
        highlight.addRoundedRect(frame, r, r);
        const bool focused = view && view->isFirstResponder();
        // The focused colour only when the view is first responder; otherwise a grey that stays
        // visible without claiming the focus.
        painter.fillPath(highlight, focused ? m_selectionColor : secondarySelectedControlColor());
    }

    const QRectF area = imageRectForBounds(frame);
    // The background's HSV value picks light or dark contrast colours below.
    const qreal brightness = m_backgroundColor.toRgb().valueF();
    const QImage image = m_item ? m_item->imageRepresentation() : QImage();
    // m_imageRect is not updated on this path.
    if (image.isNull()) {
        // Normal while the thumbnail loads; the last drawn image area stays for the hit test.
        drawPlaceholder(painter, area, brightness);
        drawTitle(painter, frame, brightness);
        painter.restore();
        return;
    }

    const QString& type = m_item->imageRepresentationType();
    bool drawn = false;
    if (&type == &NSImageRepresentation || &type == &CGImageRepresentation) {
        m_imageRect = placeImage(imageSize(), area);
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        QString key;
        const QPixmap picture = scaledPixmap(image, m_imageRect.size(), ratio, &key);
        if (m_drawShadow && !picture.isNull()) {
            const QPixmap shadow =
                ImageBrowserShadow::shadowFor(picture, key, kShadowBlurRadius, QColor::fromRgbF(0, 0, 0, 0.55f));
            // The shadow's margin is computed in device pixels and converted back, so the shadow
            // lines up with the picture on any screen.
            const qreal m = ImageBrowserShadow::margin(kShadowBlurRadius * ratio) / ratio;
            painter.drawPixmap(m_imageRect.topLeft() + QPointF(-m, -m + kShadowOffsetDown), shadow);
        }
        painter.drawPixmap(m_imageRect.topLeft(), picture);
        drawUsedMark(painter, frame);
        drawn = true;
    } else {
        qWarning().noquote() << QStringLiteral("%1 as representation type is not supported.").arg(type);
    }

    if (m_drawBorder && drawn) {
        // Dark backgrounds get a light line and light ones a dark line: brightness 1 gives grey
        // 0.4, brightness 0.1 gives 0.96.
        QPen pen(deviceWhite(brightness < kContrastThreshold ? 1 - 0.4 * brightness : 0.4 * brightness, 0.7), 1);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The half-pixel shift puts the 1-pixel line on pixel centres.
        painter.drawRect(m_imageRect.translated(0.5, -0.5));
    }

    drawTitle(painter, frame, brightness);
    painter.restore();
}

void DXImageBrowserCell::drawPlaceholder(QPainter& painter, const QRectF& area, qreal brightness) const {
    // Corner arcs of radius 10 centred on the area's corners inset by the padding plus 4.
    constexpr qreal radius = 10;
    // Example: a padding of 8 gives 2, shrinking the area by 2 on each side; a padding of 0 gives
    // -6 and grows it by 6.
    const qreal dx = m_innerPadding.width() + 4 - radius;
    const qreal dy = m_innerPadding.height() + 4 - radius;
    const QRectF outline = area.adjusted(dx, dy, -dx, -dy);
    // A quarter step lighter on dark backgrounds and darker on light ones; deviceWhite clamps the
    // result.
    QPen pen(deviceWhite(brightness < kContrastThreshold ? brightness + 0.25 : brightness - 0.25, 1.0), 2);
    pen.setDashPattern({10.0 / 2, 4.0 / 2}); // in pen widths: 10 on, 4 off
    pen.setDashOffset(0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // An area too small for a valid outline draws nothing.
    if (outline.isValid()) {
        painter.drawRoundedRect(outline, radius, radius);
    }
}

void DXImageBrowserCell::drawUsedMark(QPainter& painter, const QRectF& frame) const {
    const std::optional<bool> used = m_item->isUsedInDocument();
    // An unknown state counts as not used.
    if (!used.value_or(false)) {
        return;
    }
    const QImage band = sharedThumbnailMarkBandImage();
    const QImage mark = sharedThumbnailMarkImage();
    // The rectangles are laid out from the picture's top edge and shown mirrored, so the band
    // runs along the bottom of the picture and the mark sits at its right-hand end.
    if (!band.isNull()) {
        // Only the band image's top-left unit square is stretched across the whole band.
        painter.drawImage(flippedWithin(markBandRectForBounds(frame), m_imageRect), band, QRectF(0, 0, 1, 1));
    }
    if (!mark.isNull()) {
        painter.drawImage(flippedWithin(markRectForBounds(frame), m_imageRect), mark);
    }
}

void DXImageBrowserCell::drawTitle(QPainter& painter, const QRectF& frame, qreal brightness) {
    if (m_imageName.isNull() || !m_drawImageNames) {
        return;
    }
    const QFont font = titleFont();
    // Built once from the fixed title font and shared by every cell.
    static const QFontMetricsF metrics(font);
    const QRectF strip = titleRectForBounds(frame);
    // Truncated so a sub-pixel change in width does not shorten the title again.
    const qreal available = std::trunc(strip.width());
    // Shortening measures the title several times: keep the result while title and room stay.
    if (m_shortTitleSource != m_imageName || m_shortTitleRoom != available || m_shortTitle.isNull()) {
        m_shortTitle = shortenedTitle(m_imageName, available,
                                      [&](const QString& text) { return metrics.horizontalAdvance(text); });
        m_shortTitleSource = m_imageName;
        m_shortTitleRoom = available;
        m_shortTitleSize = QSizeF(metrics.horizontalAdvance(m_shortTitle), metrics.height());
    }
    const QString& title = m_shortTitle;
    const QSizeF size = m_shortTitleSize;
    // Centred across the strip, two pixels below its top; the same rectangle is kept as
    // m_titleRect.
    const QPointF origin(strip.x() + (strip.width() - size.width()) * 0.5, strip.y() + 2);
    painter.setFont(font);
    painter.setPen(brightness < kContrastThreshold ? Qt::white : Qt::black);
    painter.drawText(QRectF(origin, size), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title);
    m_titleRect = QRectF(origin, size);
}
