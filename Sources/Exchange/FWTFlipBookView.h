#pragma once
// The pages of a printed flip book: equal cells, one movie frame per cell right of a 1 cm glue
// strip, the frame's number in the cell's corner, crop marks at the corners or an outline,
// and "Printed with …" at the foot of each page. Lays out for a page size and margins, then
// draws any page with a painter whose unit is the point (a printer, a PDF, or the print
// panel's thumbnail, which draws the first page's layout with crossed boxes for pictures).
#include <QImage>
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <vector>

class FWTMovie;
class QPainter;

class FWTFlipBookView {
public:
    static constexpr double glueWidth = 28.346457; // 1 cm

    struct Settings {
        QSizeF cellSize;     // points
        int everyXFrame = 1; // at least 1
        bool cropMarks = true;
    };

    // The movie's frame n (from 1) as a picture; by default the movie's own.
    using FrameSource = std::function<QImage(int frameNumber)>;

    explicit FWTFlipBookView(bool isPrintingMode = true) : m_isPrintingMode(isPrintingMode) {}

    void setStopMotionMovie(FWTMovie* movie);
    void setFrameSource(FrameSource source) { m_frameSource = std::move(source); }
    // For tests and previews without a movie: the frame count and the picture's shape.
    void setFrameCount(int frameCount) { m_frameCount = frameCount; }
    void setMovieViewSize(QSizeF size) { m_movieViewSize = size; }
    bool isPrintingMode() const { return m_isPrintingMode; }

    // The layout for the paper and its margins (points).
    void initViewWithPrintInfo(const QPageLayout& printInfo, const Settings& settings);

    int xCount() const { return m_xCount; }
    int yCount() const { return m_yCount; }
    int frameCountPerPage() const { return m_xCount * m_yCount; }
    int frameCount() const { return m_frameCount; }
    int totalFramesToPrint() const { return m_totalFramesToPrint; }
    int pageCount() const { return m_pageCount; }
    QSizeF printingPageSize() const { return m_printingPageSize; }
    // Where the picture goes inside a cell (cell coordinates, y down).
    QRectF moviePrintFrame() const { return m_moviePrintFrame; }
    // The frame numbers the page (from 1) shows, cell by cell; 0 for an empty cell.
    std::vector<int> frameNumbersOnPage(int pageNumber) const;

    // Draws page `pageNumber` with the painter's origin at the page's printable top-left.
    void drawPage(QPainter& painter, int pageNumber) const;
    // The crop mark from a towards b: 3 % of the way.
    static void drawCropMarkLine(QPainter& painter, QPointF a, QPointF b);

private:
    FWTMovie* m_movie = nullptr;
    FrameSource m_frameSource;
    bool m_isPrintingMode = true;
    Settings m_settings;
    int m_frameCount = 0;
    QSizeF m_movieViewSize{4, 3};
    QSizeF m_printingPageSize;
    QRectF m_moviePrintFrame;
    int m_xCount = 1;
    int m_yCount = 1;
    int m_totalFramesToPrint = 0;
    int m_pageCount = 0;
};
