// The controls side by side in a real window on the X server of the test run, photographed
// from the window's backing store.
#include "DXBackgroundBox.h"
#include "FWTAutoselectingTextField.h"
#include "FWTEqualWidthSegmentedControl.h"
#include "FWTOverlaySlider.h"
#include "FWTSidebarDividerView.h"
#include "FWTSidebarTabView.h"
#include "FWTSidebarTitleButton.h"
#include "FWTSlider.h"
#include "FWTSwitch.h"
#include "QVMidBarView.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QGuiApplication>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// On a display the test main's default (the offscreen platform) would photograph nothing:
// ask for the X server instead, before the application object is made.
[[maybe_unused]] const bool onTheXServer = [] {
    if (!qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb"));
        return true;
    }
    return false;
}();

TEST(ControlsScreenshot, UnderTheXServer) {
    // Labelled gui: `make test` runs it under xvfb-run, and without the X server it would
    // photograph nothing.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "no X server (run under xvfb-run)";
    QWidget window;
    window.setWindowTitle(QStringLiteral("Controls"));
    auto* outer = new QVBoxLayout(&window);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* sidebar = new FWTSidebarTabView;
    sidebar->setBackgroundWhite(0.85f);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new FWTSidebarTitleButton(QStringLiteral("Recording")));
    auto* on = new FWTSwitch;
    on->setOn(true, true);
    layout->addWidget(on);
    layout->addWidget(new FWTSwitch);
    auto* slider = new FWTSlider;
    slider->setDoubleValue(0.3);
    layout->addWidget(slider);
    auto* segments = new FWTEqualWidthSegmentedControl;
    segments->setSegmentCount(3);
    segments->setLabel(QStringLiteral("Add"), 0);
    segments->setLabel(QStringLiteral("Min"), 1);
    segments->setLabel(QStringLiteral("Blend"), 2);
    segments->setSelectedSegment(2);
    layout->addWidget(segments);
    auto* divider = new FWTSidebarDividerView;
    divider->setFixedHeight(8);
    layout->addWidget(divider);
    auto* box = new DXBackgroundBox;
    auto* boxLayout = new QVBoxLayout(box);
    auto* field = new FWTAutoselectingTextField;
    field->setText(QStringLiteral("12.5"));
    boxLayout->addWidget(field);
    layout->addWidget(box);
    auto* midBar = new QVMidBarView;
    midBar->setFixedHeight(24);
    auto* overlay = new FWTOverlaySlider(midBar);
    overlay->setRange(0, 100);
    overlay->setValue(70);
    overlay->setGeometry(10, 0, 200, 23);
    layout->addWidget(midBar);
    layout->addStretch(1);
    sidebar->addWidget(page);
    outer->addWidget(sidebar);
    window.resize(260, 420);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The window's own backing store, not the screen: other tests' windows share this X
    // server and, without a window manager, may lie on top of ours.
    const QPixmap shot = window.grab();
    ASSERT_FALSE(shot.isNull());
    const QString path =
        QDir(platform::testing::artifactsDir(QStringLiteral("controls"))).filePath(QStringLiteral("controls.png"));
    ASSERT_TRUE(shot.save(path)) << path.toStdString();

    // The "on" switch shows its blue track left of the knob.
    const QImage image = shot.toImage();
    const qreal scale = shot.devicePixelRatio();
    const QPoint track = on->mapTo(&window, QPoint(8, 10)) * scale;
    const QColor colour = image.pixelColor(track);
    EXPECT_GT(colour.blue(), colour.red() + 60) << colour.name().toStdString();
    // The selected segment is filled with the highlight colour, the others are not.
    auto pixelOf = [&](QWidget* widget, QPoint point) {
        return image.pixelColor(widget->mapTo(&window, point) * scale).rgb();
    };
    const QPoint selected = segments->segmentRects().at(2).topLeft().toPoint() + QPoint(3, 3);
    const QPoint unselected = segments->segmentRects().at(0).topLeft().toPoint() + QPoint(3, 3);
    EXPECT_NE(pixelOf(segments, selected), pixelOf(segments, unselected));
}

} // namespace
