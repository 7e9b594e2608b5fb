#include "BrowserFixture.h"

#include <QPainter>
#include <QTest>

namespace {

constexpr QRectF kFrame(10, 10, 80, 60);

// Draws the cell into kFrame on a canvas filled with `background`.
QImage render(DXImageBrowserCell& cell, const QColor& background, const DXImageBrowserView* view = nullptr) {
    QImage canvas(100, 80, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(background);
    cell.setBackgroundColor(background);
    QPainter painter(&canvas);
    cell.drawWithFrame(painter, kFrame, view);
    return canvas;
}

QColor grey(qreal white) { return QColor::fromRgbF(float(white), float(white), float(white)); }

bool near(QColor a, QColor b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Whether some pixel of the row between x0 and x1 has the colour.
bool rowHas(const QImage& image, int y, int x0, int x1, const QColor& colour, int tolerance = 3) {
    for (int x = x0; x <= x1; ++x) {
        if (near(image.pixelColor(x, y), colour, tolerance)) {
            return true;
        }
    }
    return false;
}

TEST(ImageBrowserCellDrawing, APictureIsFittedAndCentredInTheImageArea) {
    DXImageBrowserCell cell(std::make_shared<ColourItem>(1, QSize(160, 120)));
    cell.setDrawShadow(false);
    EXPECT_EQ(cell.imageRectForBounds(kFrame), QRectF(17, 17, 66, 46));
    const QImage shot = render(cell, Qt::white);
    // 61 × 46, two points in from the left of the 66-wide area.
    EXPECT_EQ(cell.currentImageRect(), QRectF(19, 17, 61, 46));
    EXPECT_EQ(shot.pixelColor(50, 40), ColourItem::colourFor(1));
    EXPECT_EQ(shot.pixelColor(18, 40), QColor(Qt::white));
}

TEST(ImageBrowserCellDrawing, PointSizedPicturesAreMeasuredInPoints) {
    auto item = std::make_shared<ColourItem>(1, QSize(132, 92));
    item->m_image.setDevicePixelRatio(2);
    item->m_type = &NSImageRepresentation;
    DXImageBrowserCell cell(item);
    EXPECT_EQ(cell.imageSize(), QSizeF(66, 46));
    item->m_type = &CGImageRepresentation;
    EXPECT_EQ(cell.imageSize(), QSizeF(132, 92));
}

TEST(ImageBrowserCellDrawing, TitleStripAndImageArea) {
    DXImageBrowserCell cell(std::make_shared<ColourItem>(1, QSize(160, 120)));
    const qreal m = DXImageBrowserCell::miniFontSize();
    // A title without drawImageNames: the strip is still answered, the image keeps the area.
    EXPECT_EQ(cell.titleRectForBounds(kFrame), QRectF(17, 63 - (m + 1), 66, m + 1));
    EXPECT_EQ(cell.imageRectForBounds(kFrame), QRectF(17, 17, 66, 46));
    cell.setDrawImageNames(true);
    EXPECT_EQ(cell.imageRectForBounds(kFrame), QRectF(17, 17, 66, 46 - (m + 1)));
    cell.setRepresentedImageBrowserItem(nullptr);
    EXPECT_TRUE(cell.imageName().isNull());
    EXPECT_TRUE(cell.titleRectForBounds(kFrame).isNull());
}

struct ContrastCase {
    qreal background;
    qreal placeholder;
    qreal border;
    QColor title;
};

class ContrastColours : public ::testing::TestWithParam<ContrastCase> {};

TEST_P(ContrastColours, FollowTheBackgroundBrightness) {
    const ContrastCase& c = GetParam();
    const QColor background = grey(c.background);

    // The placeholder of a missing picture: dashes on the rounded outline 1 point inside the
    // image area (its top edge covers rows 17 and 18).
    DXImageBrowserCell waiting(std::make_shared<ColourItem>(1, QSize(), false));
    const QImage placeholder = render(waiting, background);
    EXPECT_TRUE(rowHas(placeholder, 17, 30, 70, grey(c.placeholder)));
    EXPECT_TRUE(rowHas(placeholder, 17, 30, 70, background, 1)); // the gaps of the dashes
    EXPECT_TRUE(waiting.currentImageRect().isNull());

    // The border: one point wide, the top line just above the picture, at alpha 0.7.
    DXImageBrowserCell framed(std::make_shared<ColourItem>(1, QSize(160, 120)));
    framed.setDrawShadow(false);
    framed.setDrawBorder(true);
    const QImage bordered = render(framed, background);
    const QColor expectedBorder = grey(0.7 * c.border + 0.3 * c.background);
    EXPECT_TRUE(near(bordered.pixelColor(50, 16), expectedBorder, 4))
        << bordered.pixelColor(50, 16).name().toStdString();

    // The title: white on dark, black on light.
    framed.setDrawImageNames(true);
    const QImage titled = render(framed, background);
    const QRectF title = framed.currentTitleRect();
    ASSERT_FALSE(title.isEmpty());
    bool found = false;
    for (int y = int(title.top()); y < int(title.bottom()) && !found; ++y) {
        found = rowHas(titled, y, int(title.left()), int(title.right()), c.title, 40);
    }
    EXPECT_TRUE(found);
}

INSTANTIATE_TEST_SUITE_P(Backgrounds, ContrastColours,
                         ::testing::Values(ContrastCase{0.2, 0.45, 0.92, Qt::white},
                                           ContrastCase{0.9, 0.65, 0.36, Qt::black}));

TEST(ImageBrowserCellDrawing, ShadowFallsBelowThePicture) {
    DXImageBrowserCell cell(std::make_shared<ColourItem>(1, QSize(160, 120)));
    cell.setDrawShadow(false);
    const QImage flat = render(cell, Qt::white);
    EXPECT_EQ(flat.pixelColor(50, 64), QColor(Qt::white));
    cell.setDrawShadow(true);
    const QImage shadowed = render(cell, Qt::white);
    // Just below the picture (rows 17…62) the shadow darkens the background; above it less.
    EXPECT_LT(shadowed.pixelColor(50, 64).lightness(), 230);
    EXPECT_GT(shadowed.pixelColor(50, 15).lightness(), shadowed.pixelColor(50, 64).lightness());
}

TEST(ImageBrowserCellDrawing, AnEqualButForeignTypeStringIsNotSupported) {
    auto item = std::make_shared<ColourItem>(1, QSize(160, 120));
    static const QString lookalike = QStringLiteral("CGImageRepresentation");
    item->m_type = &lookalike;
    DXImageBrowserCell cell(item);
    cell.setDrawImageNames(true);
    const QImage shot = render(cell, Qt::white);
    EXPECT_TRUE(cell.currentImageRect().isNull());
    EXPECT_EQ(shot.pixelColor(50, 35), QColor(Qt::white));
    EXPECT_FALSE(cell.currentTitleRect().isEmpty()); // the title is still drawn
}

// A cell with mark pictures: a red band and a blue mark.
class MarkedCell : public DXImageBrowserCell {
public:
    using DXImageBrowserCell::DXImageBrowserCell;

protected:
    QImage sharedThumbnailMarkImage() const override { return solid(Qt::blue); }
    QImage sharedThumbnailMarkBandImage() const override { return solid(Qt::red); }

private:
    static QImage solid(QColor colour) {
        QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
        image.fill(colour);
        return image;
    }
};

TEST(ImageBrowserCellDrawing, UsedItemsCarryTheMarkAlongTheBottomOfThePicture) {
    auto item = std::make_shared<ColourItem>(1, QSize(160, 120));
    MarkedCell cell(item);
    cell.setDrawShadow(false);
    const QImage unused = render(cell, Qt::white);
    EXPECT_EQ(unused.pixelColor(25, 60), ColourItem::colourFor(1));

    item->m_used = true;
    const QImage used = render(cell, Qt::white);
    // Picture rows 17…62; the band is max(10, 0.28 × 46) = 12.88 high at the bottom.
    EXPECT_EQ(used.pixelColor(25, 60), QColor(Qt::red));
    EXPECT_EQ(used.pixelColor(25, 30), ColourItem::colourFor(1));
    // The mark at the band's right-hand end.
    EXPECT_EQ(used.pixelColor(74, 56), QColor(Qt::blue));
    EXPECT_EQ(cell.markBandRectForBounds(kFrame).height(), 0.28 * 46);

    // The base cell has no mark pictures and draws none.
    DXImageBrowserCell plain(item);
    plain.setDrawShadow(false);
    EXPECT_EQ(render(plain, Qt::white).pixelColor(25, 60), ColourItem::colourFor(1));
}

using CellHighlight = BrowserTest;

TEST_F(CellHighlight, FocusPicksTheSelectionColour) {
    load(4);
    view->setSelectionColor(QColor(200, 30, 30));
    view->reloadData(); // new cells take the selection colour
    DXImageBrowserCell& cell = *view->cells().first();
    cell.setHighlighted(true);
    QWidget other(area.get());
    other.setFocusPolicy(Qt::StrongFocus);
    other.setFocus();
    ASSERT_FALSE(view->isFirstResponder());
    const QImage unfocused = render(cell, Qt::white, view);
    EXPECT_EQ(unfocused.pixelColor(12, 40).rgb(), DXImageBrowserCell::secondarySelectedControlColor().rgb());
    view->setFocus();
    ASSERT_TRUE(view->isFirstResponder());
    const QImage focused = render(cell, Qt::white, view);
    EXPECT_EQ(focused.pixelColor(12, 40).rgb(), QColor(200, 30, 30).rgb());
    EXPECT_NE(DXImageBrowserCell::secondarySelectedControlColor(), QColor(200, 30, 30));
}

} // namespace
