// The X11 grabber against an independent copy of the picture: a private Xvfb keeps its
// framebuffer in a file (-fbdir); a pattern drawn on its root window and grabbed at
// (30, 40, 640, 480), through shared memory and without, equals that rectangle of the file.
// The capture link ticks on its own thread with a grabber made there.
#include "PrivateXvfb.h"
#include "ScreenCaptureLink.h"
#include "ScreenGrabber.h"

#include <QFile>

#include <gtest/gtest.h>

#include <thread>

using namespace platform::capture;
using namespace capturetest;

TEST(X11ScreenGrabber, TheGrabEqualsTheFramebufferFile) {
    PrivateXvfb xvfb;
    ASSERT_FALSE(xvfb.display.isEmpty()) << "Xvfb is needed (scripts/install-deps)";
    drawPattern(xvfb.display, 1024, 768);

    for (const bool sharedMemory : {true, false}) {
        if (!sharedMemory)
            qputenv("FW_NO_MITSHM", "1");
        QString error;
        std::unique_ptr<ScreenGrabber> grabber = createX11ScreenGrabber(xvfb.display, &error);
        qunsetenv("FW_NO_MITSHM");
        ASSERT_NE(grabber, nullptr) << error.toStdString();
        EXPECT_EQ(grabber->usesSharedMemory(), sharedMemory);
        EXPECT_EQ(grabber->desktopBounds(), QRect(0, 0, 1024, 768));
        const imaging::Bitmap bitmap = grabber->grab(QRect(30, 40, 640, 480), &error);
        ASSERT_FALSE(bitmap.isNull()) << error.toStdString();
        ASSERT_EQ(bitmap.width(), 640);
        ASSERT_EQ(bitmap.height(), 480);

        QFile file(xvfb.folder.filePath(QStringLiteral("Xvfb_screen0")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        Framebuffer fb{file.readAll()};
        ASSERT_EQ(fb.field(4), 1024u); // pixmap width
        int differing = 0;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                const uchar* expected = fb.pixel(30 + x, 40 + y);
                const uchar* got = bitmap.scanLine(y) + 4 * x;
                if (got[0] != expected[0] || got[1] != expected[1] || got[2] != expected[2] || got[3] != 255)
                    ++differing;
            }
        }
        EXPECT_EQ(differing, 0) << (sharedMemory ? "MIT-SHM" : "XGetImage");
    }

    // A rectangle partly off the desktop is clipped; wholly off it is an error.
    QString error;
    std::unique_ptr<ScreenGrabber> grabber = createX11ScreenGrabber(xvfb.display, &error);
    EXPECT_EQ(grabber->grab(QRect(1000, 700, 100, 100), &error).width(), 24);
    EXPECT_TRUE(grabber->grab(QRect(2000, 0, 10, 10), &error).isNull());
    EXPECT_FALSE(error.isEmpty());
}

TEST(ScreenCaptureLink, TicksOnItsOwnThreadWithAGrabberMadeThere) {
    std::thread::id factoryThread, tickThread;
    std::atomic<int> ticks{0};
    ScreenCaptureLink link([&](QString*) -> std::unique_ptr<ScreenGrabber> {
        factoryThread = std::this_thread::get_id();
        return nullptr;
    });
    link.start(500, [&](ScreenGrabber* grabber) {
        EXPECT_EQ(grabber, nullptr);
        tickThread = std::this_thread::get_id();
        ++ticks;
    });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ticks < 3 && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    link.stop();
    EXPECT_GE(ticks.load(), 3);
    EXPECT_EQ(factoryThread, tickThread);
    EXPECT_NE(tickThread, std::this_thread::get_id());
    EXPECT_FALSE(link.isRunning());
}
