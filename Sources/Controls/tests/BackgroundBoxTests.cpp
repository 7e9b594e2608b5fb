/*
 * These tests cover DXBackgroundBox's defaults and how it reads archives that lack its keys. They
 * round-trip the three archived values, check that the frame width becomes the contents margins,
 * and check that boxes under 6 pixels high collapse to a one-pixel line. They also check the frame
 * and fill colours pixel by pixel in offscreen renders.
 */
#include "DXBackgroundBox.h"

#include <QImage>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The image starts fully transparent, and only DrawChildren is passed, so no window background is
// drawn. Any pixel with alpha above 0 was painted by the widget itself.
QImage render(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(BackgroundBox, DefaultsAndArchiveWithoutKeys) {
    DXBackgroundBox fresh;
    EXPECT_EQ(fresh.backgroundColor(), QColor::fromRgbF(0.95f, 0.95f, 0.95f, 0.55f));
    EXPECT_EQ(fresh.frameColor(), QColor::fromRgbF(0.45f, 0.45f, 0.45f, 0.5f));
    EXPECT_EQ(fresh.frameWidth(), 1.0);

    // An archive holding only an unrelated key reads like an older archive: every value falls back
    // to the default.
    DXBackgroundBox older(QVariantMap{{QStringLiteral("unrelated"), 1}});
    EXPECT_EQ(older.backgroundColor(), fresh.backgroundColor());
    EXPECT_EQ(older.frameColor(), fresh.frameColor());
    EXPECT_EQ(older.frameWidth(), 1.0);
}

TEST(BackgroundBox, ArchiveRoundTrip) {
    DXBackgroundBox box;
    box.setBackgroundColor(QColor(10, 20, 30, 40));
    box.setFrameColor(QColor(50, 60, 70));
    box.setFrameWidth(3);
    QVariantMap archive;
    box.encodeWithCoder(archive);
    // Exactly three keys are written: background colour, frame colour and frame width.
    EXPECT_EQ(archive.size(), 3);
    DXBackgroundBox copy(archive);
    EXPECT_EQ(copy.backgroundColor(), QColor(10, 20, 30, 40));
    EXPECT_EQ(copy.frameColor(), QColor(50, 60, 70));
    EXPECT_EQ(copy.frameWidth(), 3.0);
}

TEST(BackgroundBox, FrameWidthMovesTheContentIn) {
    DXBackgroundBox box;
    auto* layout = new QVBoxLayout(&box);
    layout->setSpacing(0);
    auto* content = new QLabel(QStringLiteral("content"));
    layout->addWidget(content);
    box.setFrameWidth(3);
    box.resize(100, 60);
    box.show();
    layout->activate();
    // The frame width becomes the margin on all four sides, so content laid out in the box starts
    // inside the frame, after the layout's own margins.
    EXPECT_EQ(box.contentsMargins(), QMargins(3, 3, 3, 3));
    EXPECT_EQ(content->geometry().topLeft(),
              QPoint(3 + layout->contentsMargins().left(), 3 + layout->contentsMargins().top()));
}

TEST(BackgroundBox, LowBoxIsASeparatorLine) {
    // Boxes lower than 6 pixels get a centred rect one pixel high. For height 4, y = (4 − 1) / 2 =
    // 1.5; for height 5, y = 2. At height 6 the rect is returned unchanged.
    EXPECT_EQ(DXBackgroundBox::backgroundRect(QRectF(0, 0, 80, 4)), QRectF(0, 1.5, 80, 1));
    EXPECT_EQ(DXBackgroundBox::backgroundRect(QRectF(0, 0, 80, 5)), QRectF(0, 2.0, 80, 1));
    EXPECT_EQ(DXBackgroundBox::backgroundRect(QRectF(0, 0, 80, 6)), QRectF(0, 0, 80, 6));

    DXBackgroundBox box;
    box.setBackgroundColor(Qt::red);
    box.setFrameColor(Qt::blue);
    box.resize(80, 4);
    const QImage image = render(box);
    // One row across the middle carries the line, in the frame colour over the background.
    QList<int> drawnRows;
    // This scans the middle column, x = 40, for painted rows.
    for (int y = 0; y < 4; ++y) {
        if (qAlpha(image.pixel(40, y)) > 0) {
            drawnRows << y;
        }
    }
    ASSERT_EQ(drawnRows.size(), 1);
    // A line at y = 1.5 may land on row 1 or row 2, depending on how it is rasterised.
    EXPECT_TRUE(drawnRows[0] == 1 || drawnRows[0] == 2) << drawnRows[0];
    // An opaque blue pixel shows the frame colour fully covers the red background on that row.
    EXPECT_EQ(image.pixel(40, drawnRows[0]), qRgb(0, 0, 255));
}

TEST(BackgroundBox, PaintsBackgroundInsideItsFrame) {
    DXBackgroundBox box;
    box.setBackgroundColor(QColor(255, 0, 0));
    box.setFrameColor(QColor(0, 0, 255));
    box.setFrameWidth(2);
    box.resize(40, 30);
    const QImage image = render(box);
    // A frame 2 pixels wide covers columns 0 and 1; column 2 is the first column of fill.
    EXPECT_EQ(image.pixel(20, 15), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(0, 15), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(1, 15), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(2, 15), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(39, 29), qRgb(0, 0, 255));
}

} // namespace
