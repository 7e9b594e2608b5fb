// Flip-book printing: the layout table, units, the picture's place in its cell, and a printed
// PDF read back by poppler (page count, numbers, footer, the colours of the cells).
#include "ExchangeTestSupport.h"
#include "FWTFlipBookPrintingController.h"
#include "FWTFlipBookView.h"
#include "FWTMovieTestSupport.h"

#include "UserDefaults.h"

#include <QPrinter>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace exchangetest;

namespace {

// Points per centimetre, 72 / 2.54; cell sizes and expected positions below are centimetres times
// this.
constexpr double kCm = 28.346457;

// A4 with a printable area of 559 × 806 points.
QPageLayout a4() { return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 18, 18, 18)); }

// Builds a view of a 640 × 480 movie on the A4 layout. The frame count and movie size are set
// before initViewWithPrintInfo, which is where each test reads its layout from. The PDF test
// changes the size later and then calls initViewWithPrintInfo again.
FWTFlipBookView laidOut(int frames, int every, QSizeF cell = QSizeF(7 * kCm, 5 * kCm)) {
    FWTFlipBookView view(true);
    view.setFrameCount(frames);
    view.setMovieViewSize(QSizeF(640, 480));
    view.initViewWithPrintInfo(a4(), {cell, every, true});
    return view;
}

// QPageSize gives A4 as 595 × 842 whole points, so 18-point margins leave 559 × 806. A 7 × 5 cm
// cell is about 198.4 × 141.7 points. That fits 2 across (559 / 198.4 ≈ 2.8) and 5 down (806 /
// 141.7 ≈ 5.7), so ten cells per page. For example, 95 frames printing every second one fill 48
// cells, which is five pages.
TEST(FWTFlipBook, LayoutTable) {
    struct Case {
        int frames, every;
        QSizeF cell;
        int x, y, total, pages;
    };
    const Case cases[] = {
        {95, 2, QSizeF(7 * kCm, 5 * kCm), 2, 5, 48, 5}, // frames 1, 3, … 95
        {21, 2, QSizeF(7 * kCm, 5 * kCm), 2, 5, 11, 2}, // frame 21 gets a page of its own
        {20, 1, QSizeF(7 * kCm, 5 * kCm), 2, 5, 20, 2}, // two full pages
        {3, 1, QSizeF(2000, 2000), 1, 1, 3, 3},         // a cell larger than the page
        {7, 0, QSizeF(7 * kCm, 5 * kCm), 2, 5, 7, 1},   // an interval below 1 prints every frame
        {0, 1, QSizeF(7 * kCm, 5 * kCm), 2, 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames every " << c.every);
        const FWTFlipBookView view = laidOut(c.frames, c.every, c.cell);
        EXPECT_NEAR(view.printingPageSize().width(), 559, 0.01);
        EXPECT_NEAR(view.printingPageSize().height(), 806, 0.01);
        EXPECT_EQ(view.xCount(), c.x);
        EXPECT_EQ(view.yCount(), c.y);
        EXPECT_EQ(view.totalFramesToPrint(), c.total);
        EXPECT_EQ(view.pageCount(), c.pages);
    }
    const FWTFlipBookView book = laidOut(95, 2);
    // frameNumbersOnPage returns xCount × yCount entries in row order, with 0 for an empty cell.
    // Page 5 holds cells 40 to 47, which are frames 81 to 95, followed by two blanks.
    EXPECT_EQ(book.frameNumbersOnPage(5), (std::vector<int>{81, 83, 85, 87, 89, 91, 93, 95, 0, 0}));
    const FWTFlipBookView short21 = laidOut(21, 2);
    EXPECT_EQ(short21.frameNumbersOnPage(2), (std::vector<int>{21, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// A 640 × 480 picture is 4:3, so filling the 6 cm right of the glue strip makes it 4.5 cm tall. It
// ends at the cell's 7 cm right edge and is centred in the 5 cm height. Its left edge lands on
// glueWidth, so the strip is 1 cm wide here.
TEST(FWTFlipBook, PictureFillsTheCellRightOfTheGlueStrip) {
    const QRectF picture = laidOut(10, 1).moviePrintFrame();
    EXPECT_NEAR(picture.width(), 6 * kCm, 1e-6);
    EXPECT_NEAR(picture.height(), 4.5 * kCm, 1e-6);
    EXPECT_NEAR(picture.right(), 7 * kCm, 1e-6);
    EXPECT_NEAR(picture.left(), FWTFlipBookView::glueWidth, 1e-6);
    EXPECT_NEAR(picture.center().y(), 2.5 * kCm, 1e-6);
}

TEST(FWTFlipBook, UnitsChangeKeepsThePrintedSize) {
    // User defaults are shared by every test, so each test writes the unit, size and interval keys
    // it relies on before using them.
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setInteger(FWTFlipBookPrintingController::Centimetres, FWTFlipBookUnitsKey);
    defaults.setDouble(7, FWTFlipBookWidthKey);
    defaults.setDouble(5, FWTFlipBookHeightKey);
    // frameWidth is in points and must not move: the stored 7 becomes 7 / 2.54 ≈ 2.755906 for
    // inches and 7 × 28.35 ≈ 198.4 for points.
    const double width = FWTFlipBookPrintingController::frameWidth();
    FWTFlipBookPrintingController::measureUnitsChanged(FWTFlipBookPrintingController::Inches);
    EXPECT_NEAR(defaults.doubleForKey(FWTFlipBookWidthKey), 2.755906, 1e-6);
    EXPECT_NEAR(FWTFlipBookPrintingController::frameWidth(), width, 1e-9);
    FWTFlipBookPrintingController::measureUnitsChanged(FWTFlipBookPrintingController::Points);
    EXPECT_NEAR(defaults.doubleForKey(FWTFlipBookWidthKey), 7 * kCm, 1e-6);
    EXPECT_DOUBLE_EQ(FWTFlipBookPrintingController::getFactorForUnitTag(7), 1.0);
    // Every frame wins over the stored interval.
    defaults.setBool(true, FWTFlipBookPrintAllFramesKey);
    defaults.setInteger(3, FWTFlipBookPrintEveryXFrameKey);
    EXPECT_EQ(FWTFlipBookPrintingController::printEveryXFrame(), 1);
    defaults.setBool(false, FWTFlipBookPrintAllFramesKey);
    EXPECT_EQ(FWTFlipBookPrintingController::printEveryXFrame(), 3);
}

// Every second frame of 21 gives eleven frames: ten fill page 1 and one goes on page 2. So the PDF
// has two pages and one footer on each.
TEST(FWTFlipBook, PrintedPdfHasThePagesNumbersFooterAndPictures) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setInteger(FWTFlipBookPrintingController::Centimetres, FWTFlipBookUnitsKey);
    defaults.setDouble(7, FWTFlipBookWidthKey);
    defaults.setDouble(5, FWTFlipBookHeightKey);
    defaults.setBool(false, FWTFlipBookPrintAllFramesKey);
    defaults.setInteger(2, FWTFlipBookPrintEveryXFrameKey);
    defaults.setBool(true, FWTFlipBookPrintCropMarksKey);

    fwtest::Document doc;
    ASSERT_EQ(doc.movie.createQTMovieWithSettings(fwtest::preset(64, 48, 12), artifacts() + "/book.mov", false), 0);
    for (int n = 1; n <= 21; ++n)
        ASSERT_EQ(doc.capture(n), 0);

    const QString pdf = artifacts() + "/flipbook.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageLayout(a4());
    FWTFlipBookPrintingController controller;
    ASSERT_TRUE(controller.printMovie(&doc.movie, printer));

    const fwtest::ToolResult info = fwtest::runTool("pdfinfo", {pdf});
    ASSERT_TRUE(info.ran) << "pdfinfo is needed";
    EXPECT_TRUE(QString::fromUtf8(info.out).contains(QRegularExpression("Pages:\\s+2\\n")));
    const fwtest::ToolResult text = fwtest::runTool("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.ran);
    const QString words = QString::fromUtf8(text.out);
    EXPECT_EQ(words.count("Printed with"), 2);
    for (int n = 1; n <= 21; n += 2)
        EXPECT_TRUE(words.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(n)))) << n;
    // \b keeps 2 from matching inside 12 or 21. No standalone 2 may appear anywhere in the text,
    // frame 2's number included.
    EXPECT_FALSE(words.contains(QRegularExpression("\\b2\\b")));

    // Page 1 at 72 dpi: the centre of each cell's picture has its frame's colour.
    const fwtest::ToolResult render =
        fwtest::runTool("pdftoppm", {"-r", "72", "-f", "1", "-l", "1", "-png", pdf, artifacts() + "/page"});
    ASSERT_TRUE(render.ran && render.exitCode == 0);
    const QImage page(artifacts() + "/page-1.png");
    ASSERT_FALSE(page.isNull());
    // The view is rebuilt with the printed movie's 64 × 48 size and the controller's own settings,
    // so its picture rectangle matches what printMovie drew.
    FWTFlipBookView view = laidOut(21, 2);
    view.setMovieViewSize(QSizeF(64, 48));
    view.initViewWithPrintInfo(a4(), FWTFlipBookPrintingController::settings());
    const std::vector<int> numbers = view.frameNumbersOnPage(1);
    for (int i = 0; i < view.yCount(); ++i)
        for (int j = 0; j < view.xCount(); ++j) {
            // Row i, column j in row order; page 1's ten cells carry frames 1, 3, … 19.
            const int n = numbers[size_t(i * view.xCount() + j)];
            // At 72 dpi one pixel is one point. A picture's centre is its in-cell centre, plus the
            // 18-point margin, plus j cells of 7 cm across and i cells of 5 cm down.
            const QPointF centre = view.moviePrintFrame().center() + QPointF(18 + j * 7 * kCm, 18 + i * 5 * kCm);
            const auto c = fwtest::colourFor(n);
            EXPECT_TRUE(near(page.pixel(centre.toPoint()), qRgb(c[0], c[1], c[2]), 3)) << "frame " << n;
        }
}

} // namespace

#include <QComboBox>
#include <QDoubleSpinBox>

namespace {

TEST(FWTFlipBook, OptionsTabSwitchesUnitsAndShowsTheFirstPage) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setInteger(FWTFlipBookPrintingController::Centimetres, FWTFlipBookUnitsKey);
    defaults.setDouble(7, FWTFlipBookWidthKey);
    defaults.setDouble(5, FWTFlipBookHeightKey);
    fwtest::Document doc;
    ASSERT_EQ(doc.movie.createQTMovieWithSettings(fwtest::preset(64, 48, 12), artifacts() + "/tab.mov", false), 0);
    for (int n = 1; n <= 4; ++n)
        ASSERT_EQ(doc.capture(n), 0);
    FWTFlipBookPrintingController controller;
    // The accessory view is built before the movie is set. Resizing it to its sizeHint gives the
    // later grab a real size.
    QWidget* tab = controller.accessoryView();
    controller.setStopMotionMovie(&doc.movie);
    tab->resize(tab->sizeHint());
    auto* units = tab->findChild<QComboBox*>();
    ASSERT_TRUE(units);
    const int inches = units->findData(int(FWTFlipBookPrintingController::Inches));
    units->setCurrentIndex(inches);
    // QComboBox emits activated only for user choices and setCurrentIndex does not, so the test
    // emits it itself to reach the controller's reaction to a chosen unit.
    emit units->activated(inches);
    const auto boxes = tab->findChildren<QDoubleSpinBox*>();
    ASSERT_EQ(boxes.size(), 2);
    // The first spin box now shows the 7 cm width in inches, 7 / 2.54 ≈ 2.756.
    EXPECT_NEAR(boxes[0]->value(), 2.76, 0.005);
    EXPECT_EQ(defaults.integerForKey(FWTFlipBookUnitsKey), FWTFlipBookPrintingController::Inches);
    tab->grab().save(artifacts() + "/options-tab.png");
    // The thumbnail: a white page whose first cells (top left) carry crossed boxes, and whose
    // lower half, beyond the four frames, stays empty.
    const QImage thumbnail = controller.previewView()->grab().toImage();
    thumbnail.save(artifacts() + "/preview.png");
    // Counts pixels darker than lightness 200 in an inclusive rectangle of the thumbnail.
    auto darkPixels = [&](QRect area) {
        int dark = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                dark += thumbnail.pixelColor(x, y).lightness() < 200; // thin lines come out grey
        return dark;
    };
    // The top-left area must hold more than 20 such pixels, and the area from y = 50 down must
    // hold none.
    EXPECT_GT(darkPixels(QRect(20, 5, 60, 30)), 20);
    EXPECT_EQ(darkPixels(QRect(20, 50, 60, 40)), 0);
}

} // namespace
