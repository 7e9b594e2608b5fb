/*
 * Tests several small views and helpers, each on its own. The scrollers' overlay compatibility and
 * theme, and the two-density image builder with its point-based drawing, are checked. So are the
 * divider's image and source rect, and the focus and selection behaviour of the text fields. The
 * title font, the mid bar's edge lines, the panel and scroll view backgrounds, and AutoLayout's
 * removal of views from their layouts are also checked. Renders go through a helper that draws
 * only what a widget paints, over transparency.
 */
#include "AutoLayout.h"
#include "CompositorScroller.h"
#include "DXHiRESDrawing.h"
#include "EventLoopSpin.h"
#include "FWTAutoselectingTextField.h"
#include "FWTChromaKeyPanelBackgroundView.h"
#include "FWTScrollView.h"
#include "FWTScroller.h"
#include "FWTSidebarDividerView.h"
#include "FWTSidebarTitleButton.h"
#include "FWTTextField.h"
#include "QVMidBarView.h"

#include <QApplication>
#include <QFontInfo>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A subclass with no changes, showing that subclassing alone makes a scroller incompatible with
// overlay scrollers.
class FWTScrollerSubclass : public FWTScroller {
public:
    using FWTScroller::FWTScroller;
};

// Passing only DrawChildren leaves out the window background. Unpainted pixels therefore keep
// alpha 0, and the image shows only what the widget draws.
QImage render(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(Scrollers, OverlayOnlyForTheClassItselfAndTheirThemes) {
    FWTScroller scroller;
    FWTScrollerSubclass subclass;
    CompositorScroller compositor;
    EXPECT_TRUE(scroller.isCompatibleWithOverlayScrollers());
    EXPECT_FALSE(subclass.isCompatibleWithOverlayScrollers());
    EXPECT_TRUE(compositor.isCompatibleWithOverlayScrollers());
    // Themes are read after polishing, where the test expects them to be set.
    scroller.ensurePolished();
    compositor.ensurePolished();
    EXPECT_EQ(scroller.theme(), 0);
    EXPECT_EQ(compositor.theme(), 4);
}

TEST(HighResolutionImage, TwoDensities) {
    int calls = 0;
    // The drawer runs once per density, always in points.
    const auto image = DXHiRESDrawing::highResolutionImageWithSize(QSizeF(10.5, 20), [&](QPainter& painter) {
        ++calls;
        painter.fillRect(QRectF(0, 0, 5, 20), Qt::blue); // the left half of 10 points
    });
    ASSERT_TRUE(image);
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(image->representations.size(), 2);
    EXPECT_EQ(image->representations[0].size(), QSize(10, 20));
    // 10.5 points give 10 pixels at density 1 and 21 at density 2.
    EXPECT_EQ(image->representations[1].size(), QSize(21, 40));
    EXPECT_EQ(image->representations[1].devicePixelRatio(), 2.0);
    // Drawn in points both times.
    EXPECT_EQ(image->representations[0].pixel(4, 10), qRgb(0, 0, 255));
    EXPECT_EQ(qAlpha(image->representations[0].pixel(6, 10)), 0);
    EXPECT_EQ(image->representations[1].pixel(9, 20), qRgb(0, 0, 255));
    EXPECT_EQ(qAlpha(image->representations[1].pixel(11, 20)), 0);
    // Asking for density 2 picks the 21x40 representation.
    EXPECT_EQ(image->bestRepresentation(2.0).size(), QSize(21, 40));
    // A width of 0.5 points gives no image at all.
    EXPECT_FALSE(DXHiRESDrawing::highResolutionImageWithSize(QSizeF(0.5, 3), [](QPainter&) {}));
}

TEST(SidebarDivider, DefaultImageOrTheOneGiven) {
    FWTSidebarDividerView view;
    view.resize(40, 8);
    // The test renders first, then expects a default divider image with a source rect covering all
    // of it.
    render(view);
    EXPECT_FALSE(view.dividerImage().isNull());
    EXPECT_EQ(view.sourceRect(), QRectF(QPointF(0, 0), QSizeF(view.dividerImage().size())));

    FWTSidebarDividerView given;
    QImage image(10, 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    given.setDividerImage(image);
    // Only a 3-column slice of the magenta image is the source, and the test expects magenta at
    // the view's centre.
    given.setSourceRect(QRectF(2, 0, 3, 4));
    given.resize(40, 8);
    const QImage drawn = render(given);
    EXPECT_EQ(given.sourceRect(), QRectF(2, 0, 3, 4));
    EXPECT_EQ(drawn.pixel(20, 4), QColor(Qt::magenta).rgb());
}

TEST(AutoselectingTextField, ClickSelectsEverything) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit(&window);
    auto* field = new FWTAutoselectingTextField(&window);
    auto* plain = new FWTAutoselectingTextField(&window);
    plain->setSelectAllOnBecomingFirstResponder(false);
    layout->addWidget(other);
    layout->addWidget(field);
    layout->addWidget(plain);
    field->setText(QStringLiteral("24.00"));
    plain->setText(QStringLiteral("12.50"));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Focus starts on another widget, so the click below is what gives the field focus.
    other->setFocus();
    EXPECT_TRUE(field->selectAllOnBecomingFirstResponder());

    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(5, field->height() / 2));
    // Waits for the selection instead of checking right after the click.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return field->selectedText() == QStringLiteral("24.00"); }));

    QTest::mouseClick(plain, Qt::LeftButton, {}, QPoint(5, plain->height() / 2));
    platform::testing::spinOnce();
    EXPECT_TRUE(plain->hasFocus());
    // With selection on focus turned off, the click focuses the field but selects nothing.
    EXPECT_TRUE(plain->selectedText().isEmpty());
}

TEST(AutoselectingTextField, DisabledTextIsGrey) {
    FWTAutoselectingTextField field;
    const QColor enabled = field.textColor();
    field.setEnabled(false);
    // A disabled field takes the palette's disabled text colour and returns to its own colour when
    // enabled again.
    EXPECT_EQ(field.textColor(), QApplication::palette().color(QPalette::Disabled, QPalette::Text));
    field.setEnabled(true);
    EXPECT_EQ(field.textColor(), enabled);
}

TEST(TextField, EndOfEditingHandsTheFocusOn) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new FWTTextField(&window);
    auto* next = new QLineEdit(&window);
    layout->addWidget(field);
    layout->addWidget(next);
    // Pressing Return ends editing and passes focus to the view set here. The field stays enabled
    // and keeps its text.
    field->setMyCustomNextView(next);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("3"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(next->hasFocus());
    EXPECT_TRUE(field->isEnabled());
    EXPECT_EQ(field->text(), QStringLiteral("3"));
}

TEST(SidebarTitleButton, PinnedFontAndColour) {
    FWTSidebarTitleButton button(QStringLiteral("Recording"));
    const QFontInfo info(button.font());
    EXPECT_EQ(info.family(), FWTSidebarTitleButton::TitleFontFamily)
        << "the title font comes from the fonts-dejavu-core package";
    // The test expects a bold 15-point title with a dark, opaque text colour.
    EXPECT_EQ(button.font().pointSize(), 15);
    EXPECT_TRUE(button.font().bold());
    EXPECT_NEAR(button.textColor().redF(), 0.15, 1e-3);
    EXPECT_EQ(button.textColor().alphaF(), 1.0);
}

TEST(MidBar, LinesAlongTheEdges) {
    QVMidBarView bar;
    bar.resize(60, 20);
    const QImage image = render(bar);
    EXPECT_EQ(bar.gradient(), QVMidBarView::defaultGradient());
    // Rows 0 and 19 are expected dark and row 1 light and opaque: lines along both edges, with a
    // highlight under the top one.
    const QColor top(image.pixelColor(30, 0));
    const QColor light(image.pixelColor(30, 1));
    const QColor bottom(image.pixelColor(30, 19));
    EXPECT_LT(top.lightnessF(), 0.4);
    EXPECT_GT(light.lightnessF(), 0.8);
    EXPECT_LT(bottom.lightnessF(), 0.4);
    EXPECT_EQ(light.alpha(), 255);
}

TEST(ChromaKeyPanelBackground, GreyGradientUnderTheTexture) {
    FWTChromaKeyPanelBackgroundView view;
    const QGradientStops stops = view.gradient();
    ASSERT_EQ(stops.size(), 2);
    EXPECT_NEAR(stops.first().second.redF(), 0.75, 1e-3);
    // The lower stop is three quarters of the upper one: 0.75 × 0.75 = 0.5625.
    EXPECT_NEAR(stops.last().second.redF(), 0.5625, 1e-3);
}

TEST(ScrollView, CompositorPatternBehind) {
    FWTScrollView view;
    // The background is a brush with a real texture image.
    EXPECT_EQ(view.backgroundBrush().style(), Qt::TexturePattern);
    EXPECT_FALSE(view.backgroundBrush().textureImage().isNull());
}

TEST(AutoLayout, ViewsLeaveTheirLayoutAndKeepTheirParent) {
    QWidget container;
    auto* outer = new QVBoxLayout(&container);
    auto* inner = new QVBoxLayout;
    outer->addLayout(inner);
    auto* a = new QWidget(&container);
    auto* b = new QWidget(&container);
    outer->addWidget(a);
    inner->addWidget(b);
    // Both views leave their layouts, the nested one included, but keep the container as parent.
    AutoLayout::prepareContraintViewsDictionary({{QStringLiteral("a"), a}, {QStringLiteral("b"), b}});
    EXPECT_EQ(outer->indexOf(a), -1);
    EXPECT_EQ(inner->indexOf(b), -1);
    EXPECT_EQ(a->parentWidget(), &container);
    EXPECT_EQ(b->parentWidget(), &container);
}

} // namespace
