// The screen source's capture of a known pattern, checked against an independent copy:
// on a private X server whose framebuffer lives in a file, the probe program shows the
// frame window around the default area (30, 40, 640, 480) and captures it. The capture
// equals that area of the framebuffer, and although the frame window is on the screen
// around it, none of it is in the picture.
#include "PrivateXvfb.h"

#include <QFile>
#include <QRect>

#include <gtest/gtest.h>

using namespace capturetest;

TEST(ScreenCaptureOnAPrivateServer, TheCaptureEqualsTheFramebufferWithoutTheFrame) {
    PrivateXvfb xvfb;
    ASSERT_FALSE(xvfb.display.isEmpty()) << "Xvfb is needed (scripts/install-deps)";
    constexpr int ScreenWidth = 1024, ScreenHeight = 768;
    drawPattern(xvfb.display, ScreenWidth, ScreenHeight);

    QTemporaryDir out;
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), xvfb.display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(FW_SCREEN_CAPTURE_PROBE),
                {out.filePath(QStringLiteral("captured.raw")), out.filePath(QStringLiteral("frame.txt"))});
    ASSERT_TRUE(probe.waitForFinished(60000));
    ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().constData();

    QFile geometryFile(out.filePath(QStringLiteral("frame.txt")));
    ASSERT_TRUE(geometryFile.open(QIODevice::ReadOnly));
    const QList<QByteArray> numbers = geometryFile.readAll().split(' ');
    ASSERT_EQ(numbers.size(), 6);
    const QRect frame(numbers[0].toInt(), numbers[1].toInt(), numbers[2].toInt(), numbers[3].toInt());
    ASSERT_EQ(numbers[4].toInt(), 640);
    ASSERT_EQ(numbers[5].toInt(), 480);
    // (30, 40) from the lower left is (30, 248) from the top left on a 768-pixel screen.
    const QRect area(30, ScreenHeight - 40 - 480, 640, 480);
    EXPECT_EQ(frame, area.adjusted(-21, -20, 21, 24));

    QFile captured(out.filePath(QStringLiteral("captured.raw")));
    ASSERT_TRUE(captured.open(QIODevice::ReadOnly));
    const QByteArray pixels = captured.readAll();
    ASSERT_EQ(pixels.size(), 640 * 480 * 4);
    QFile fbFile(xvfb.folder.filePath(QStringLiteral("Xvfb_screen0")));
    ASSERT_TRUE(fbFile.open(QIODevice::ReadOnly));
    const Framebuffer fb{fbFile.readAll()};
    int differing = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const uchar* expected = fb.pixel(area.x() + x, area.y() + y);
            const uchar* got = reinterpret_cast<const uchar*>(pixels.constData()) + (y * 640 + x) * 4;
            if (got[0] != expected[0] || got[1] != expected[1] || got[2] != expected[2])
                ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
    // The frame is on the screen around the area: its border covers the pattern there.
    const uchar* border = fb.pixel(area.x() - 10, area.y() + 100);
    EXPECT_NE(uint32_t(border[2]) << 16 | uint32_t(border[1]) << 8 | border[0],
              patternAt(area.x() - 10, area.y() + 100));
    // The area shows the pattern itself, not something that merely matches the file.
    const uchar* corner = reinterpret_cast<const uchar*>(pixels.constData());
    EXPECT_EQ(uint32_t(corner[2]) << 16 | uint32_t(corner[1]) << 8 | corner[0], patternAt(area.x(), area.y()));
}
