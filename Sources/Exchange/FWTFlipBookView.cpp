/*
 * Lays out flip-book pages for a paper size and cell settings, then paints any page with a
 * QPainter. initViewWithPrintInfo must run after the movie, or the frame count and view size, are
 * set. It derives the picture rectangle, the grid, the printed frame total and the page count from
 * them. frameNumbersOnPage and drawPage then read only that stored layout. drawPage asks
 * frameNumbersOnPage which frame each cell shows; in printing mode it takes each picture from the
 * frame source if one is set, otherwise from the movie at the frame's time.
 */
#include "FWTFlipBookView.h"

#include "FWTMovie.h"

#include "DXImage.h"
#include "DXUQuickTimeMovie.h"
#include "InfoPlist.h"

#include "LocalizedString.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kFooterHeight = 16;

// Looks the key up in the FWTDocument table and falls back to the key itself, so an untranslated
// text still shows in the source language.
QString text(const char* key) {
    const QString k = QString::fromUtf8(key);
    return platform::localizedString(QStringLiteral("FWTDocument"), k, k);
}

// The rectangle of `size` fitted into `area`, aspect kept, centred.
QRectF fitted(QSizeF size, const QRectF& area) {
    // An empty size or area gives an empty rectangle instead of dividing by a zero width or
    // height.
    if (size.isEmpty() || area.isEmpty())
        return {};
    // The smaller scale makes the limiting side fit exactly: 4×3 into 100×60 gives min(25, 20) =
    // 20, so 80×60 with 10 points free on either side.
    const double scale = std::min(area.width() / size.width(), area.height() / size.height());
    const QSizeF scaled(size.width() * scale, size.height() * scale);
    return QRectF(area.x() + (area.width() - scaled.width()) / 2, area.y() + (area.height() - scaled.height()) / 2,
                  scaled.width(), scaled.height());
}

} // namespace

// A null movie leaves the earlier frame count and view size in place, so values from setFrameCount
// and setMovieViewSize survive.
void FWTFlipBookView::setStopMotionMovie(FWTMovie* movie) {
    m_movie = movie;
    if (movie) {
        m_frameCount = int(movie->frameCount());
        m_movieViewSize = movie->movieViewSize();
    }
}

void FWTFlipBookView::initViewWithPrintInfo(const QPageLayout& printInfo, const Settings& settings) {
    m_settings = settings;
    // An interval below 1 would divide by zero or run backwards: every frame then.
    m_settings.everyXFrame = std::max(1, settings.everyXFrame);
    if (m_movie)
        setStopMotionMovie(m_movie);
    // Only the printable area inside the margins is used, in points.
    m_printingPageSize = printInfo.paintRect(QPageLayout::Point).size();
    const QSizeF cell = m_settings.cellSize;

    // The picture fills the cell right of the glue strip, aspect kept, its right edge on the
    // cell's right edge, centred vertically.
    const QRectF area(glueWidth, 0, std::max(0.0, cell.width() - glueWidth), cell.height());
    m_moviePrintFrame = fitted(m_movieViewSize, area);
    // Continuing the example with an area 100 wide: the picture, 80 wide, starts at 20 +
    // glueWidth, so its right edge lands on the cell's right edge.
    m_moviePrintFrame.moveLeft(area.width() - m_moviePrintFrame.width() + glueWidth);

    // Whole cells only, and at least one even when the cell is larger than the page: a 540 × 720
    // area with 250 × 200 cells gives 2 across and (720 − 16) / 200 = 3 down, with the footer's 16
    // points kept out.
    m_xCount = cell.width() > 0 ? std::max(1, int(m_printingPageSize.width() / cell.width())) : 1;
    m_yCount = cell.height() > 0 ? std::max(1, int((m_printingPageSize.height() - kFooterHeight) / cell.height())) : 1;
    // Whole-number ceilings: the last, partly filled stretch of frames still gets its cells
    // and its page (21 frames, every 2nd: frames 1, 3, … 21 are eleven cells).
    m_totalFramesToPrint = (m_frameCount + m_settings.everyXFrame - 1) / m_settings.everyXFrame;
    // Outside printing mode there is a single page, the layout the thumbnail shows.
    m_pageCount = m_isPrintingMode ? (m_totalFramesToPrint + frameCountPerPage() - 1) / frameCountPerPage() : 1;
}

std::vector<int> FWTFlipBookView::frameNumbersOnPage(int pageNumber) const {
    std::vector<int> numbers;
    for (int i = 0; i < m_yCount; ++i) {
        for (int j = 0; j < m_xCount; ++j) {
            // Cell k of the whole book, counted row by row across pages; with 2 × 3 cells, page 2
            // starts at k = 6.
            const long k = long(pageNumber - 1) * frameCountPerPage() + long(i) * m_xCount + j;
            // Multiplying by the interval gives the 0-based movie frame: with every 2nd frame, k =
            // 6 is index 12, shown as number 13; with 21 frames, index 22 is past the end and its
            // cell gets 0.
            const long index = k * m_settings.everyXFrame;
            numbers.push_back(index < m_frameCount ? int(index + 1) : 0);
        }
    }
    return numbers;
}

void FWTFlipBookView::drawCropMarkLine(QPainter& painter, QPointF a, QPointF b) {
    // Only the first 3 % of the segment is stroked, so the eight calls per cell leave short ticks
    // at the corners.
    painter.drawLine(a, a + 0.03 * (b - a));
}

void FWTFlipBookView::drawPage(QPainter& painter, int pageNumber) const {
    // Outside printing mode, line widths are ten times larger.
    const double s = m_isPrintingMode ? 1.0 : 10.0;
    const QRectF page(QPointF(0, 0), m_printingPageSize);
    painter.save();
    if (!m_isPrintingMode)
        painter.fillRect(page, Qt::white);
    QPen pen(Qt::black);
    // Without crop marks the page gets a border; with them, only the corner ticks show where to
    // cut.
    if (!m_settings.cropMarks) {
        pen.setWidthF(0.5 * s);
        painter.setPen(pen);
        painter.drawRect(page);
    }
    pen.setWidthF(0.25 * s);
    painter.setPen(pen);
    // Sizes in the painter's unit, the point (a point size would be scaled twice on a printer).
    QFont numberFont = painter.font();
    numberFont.setPixelSize(10);
    const std::vector<int> numbers = frameNumbersOnPage(pageNumber);
    const QSizeF cellSize = m_settings.cellSize;
    for (int i = 0; i < m_yCount; ++i) {
        for (int j = 0; j < m_xCount; ++j) {
            // numbers is in the same row-by-row order as these loops, so this index matches the
            // cell.
            const int n = numbers[size_t(i * m_xCount + j)];
            if (n == 0)
                continue;
            const QRectF cell(j * cellSize.width(), i * cellSize.height(), cellSize.width(), cellSize.height());
            const QRectF picture = m_moviePrintFrame.translated(cell.topLeft());
            if (!m_isPrintingMode) {
                // The thumbnail draws no frames: a crossed box marks where each picture would go.
                painter.drawLine(picture.topLeft(), picture.bottomRight());
                painter.drawLine(picture.bottomLeft(), picture.topRight());
                painter.drawRect(picture);
            } else {
                QImage image;
                if (m_frameSource) {
                    image = m_frameSource(n);
                } else if (m_movie && m_movie->theMovie() && m_movie->movieFrameRate() > 0) {
                    // Frame n starts at (n − 1) / rate seconds: at 24 frames per second, frame 25
                    // is at 1 s. A zero rate is excluded by the condition above.
                    const double seconds = double(n - 1) / double(m_movie->movieFrameRate());
                    if (const auto frame = DXUQuickTimeMovie::frameImageAtTime(seconds, m_movie->theMovie()))
                        image = frame->toQImage();
                }
                // A missing picture leaves the box empty, while the outline and the number are
                // still drawn.
                if (!image.isNull())
                    painter.drawImage(picture, image);
            }
            if (m_settings.cropMarks) {
                const QPointF tl = cell.topLeft(), tr = cell.topRight(), bl = cell.bottomLeft(),
                              br = cell.bottomRight();
                drawCropMarkLine(painter, tl, tr);
                drawCropMarkLine(painter, tl, bl);
                drawCropMarkLine(painter, tr, tl);
                drawCropMarkLine(painter, tr, br);
                drawCropMarkLine(painter, bl, br);
                drawCropMarkLine(painter, bl, tl);
                drawCropMarkLine(painter, br, bl);
                drawCropMarkLine(painter, br, tr);
            } else {
                painter.drawRect(cell);
            }
            painter.setFont(numberFont);
            painter.drawText(cell.translated(5, 5), Qt::AlignLeft | Qt::AlignTop, QString::number(n));
        }
    }
    // The footer, centred in the 16 points kept free at the foot of the page.
    QFont footerFont(QStringLiteral("DejaVu Sans"));
    footerFont.setBold(true);
    footerFont.setPixelSize(8);
    painter.setFont(footerFont);
    const QString footer = text("Printed with %@").replace(QStringLiteral("%@"), InfoPlist::fullProductName());
    const double width = QFontMetricsF(footerFont).horizontalAdvance(footer);
    // Centred horizontally by the measured text width; the baseline sits 8 points above the page's
    // bottom, inside the reserved footer.
    painter.drawText(QPointF(page.center().x() - width / 2, page.bottom() - 8), footer);
    painter.restore();
}
