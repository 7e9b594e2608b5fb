// The program's choice of window platform and of screen grabber from the session's
// variables, and the crop of the shared monitor's picture that the portal grabber serves.
#include "DesktopSession.h"
#include "PortalScreenGrabber.h"
#include "ScreenCaptureLink.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <vector>

using namespace platform::capture;

// The environments fill their fields in the order the cases use them: the user's own platform, the
// X display, the Wayland display, the session type. An empty platform means none is forced; starts
// means no error, warns means a warning.
TEST(DesktopSession, ThePlatformIsX11WhereverAnXDisplayIsReachable) {
    struct Case {
        const char* what;
        DesktopEnvironment environment;
        QByteArray platform;
        bool starts;
        bool warns;
    };
    const Case cases[] = {
        {"plain X11", {{}, ":0", {}, "x11"}, {}, true, false},
        {"Wayland with XWayland", {{}, ":0", "wayland-0", "wayland"}, "xcb", true, false},
        {"the user's own choice wins", {"wayland", ":0", "wayland-0", "wayland"}, {}, true, false},
        {"the user's choice without any display", {"offscreen", {}, {}, {}}, {}, true, false},
        {"Wayland without XWayland", {{}, {}, "wayland-0", "wayland"}, {}, true, true},
        {"no desktop at all", {{}, {}, {}, "tty"}, {}, false, false},
    };
    for (const Case& c : cases) {
        const PlatformChoice choice = choosePlatform(c.environment);
        EXPECT_EQ(choice.qpaPlatform, c.platform) << c.what;
        EXPECT_EQ(choice.error.isEmpty(), c.starts) << c.what;
        EXPECT_EQ(!choice.warning.isEmpty(), c.warns) << c.what;
    }
    // With nothing set the error names DISPLAY; a Wayland display alone warns about XWayland.
    EXPECT_TRUE(choosePlatform({{}, {}, {}, {}}).error.contains(QLatin1String("DISPLAY")));
    EXPECT_TRUE(choosePlatform({{}, {}, "wayland-0", {}}).warning.contains(QLatin1String("XWayland")));
}

TEST(DesktopSession, AWaylandSessionTakesItsPicturesFromThePortal) {
    struct Case {
        const char* what;
        DesktopEnvironment environment;
        ScreenGrabberKind kind;
    };
    const Case cases[] = {
        {"plain X11", {{}, ":0", {}, "x11"}, ScreenGrabberKind::X11},
        {"X11 with no session type (Xvfb)", {{}, ":99", {}, {}}, ScreenGrabberKind::X11},
        // XWayland's root window shows only X programs: never grabbed on Wayland.
        {"Wayland with XWayland", {{}, ":0", "wayland-0", "wayland"}, ScreenGrabberKind::Portal},
        {"Wayland display only", {{}, {}, "wayland-0", {}}, ScreenGrabberKind::Portal},
        {"session type only", {{}, ":0", {}, "Wayland"}, ScreenGrabberKind::Portal},
        {"no desktop", {{}, {}, {}, "tty"}, ScreenGrabberKind::Unavailable},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseScreenGrabber(c.environment).kind, c.kind) << c.what;
    // The Unavailable choice carries an error for createDefault to report.
    EXPECT_FALSE(chooseScreenGrabber({{}, {}, {}, {}}).error.isEmpty());
}

namespace {

// A picture of the monitor where each pixel encodes its own place: byte 0 = x, 1 = y,
// 2 = x + y, 3 = 7 (not opaque), rows padded to `rowBytes`.
struct Picture {
    int width;
    int height;
    int rowBytes;
    std::vector<std::uint8_t> bytes;
    // The padding goes at the end of each row; for 200 pixels and 12 bytes that is 812 bytes a
    // row. Every byte starts as 0xEE, so a crop that reads padding shows it.
    Picture(int w, int h, int padding = 0) : width(w), height(h), rowBytes(w * 4 + padding) {
        bytes.assign(std::size_t(rowBytes) * std::size_t(h), 0xEE);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // x and y stay below 256 in the tests, but x + y can pass it: 199 + 99 = 298 is
                // stored as 42, which is why the expected value is masked with 0xFF.
                std::uint8_t* p = bytes.data() + y * rowBytes + 4 * x;
                p[0] = std::uint8_t(x);
                p[1] = std::uint8_t(y);
                p[2] = std::uint8_t(x + y);
                p[3] = 7;
            }
    }
    // The frame points into bytes, so the Picture must outlive it.
    MonitorFrame frame(MonitorPixelFormat format = MonitorPixelFormat::BGRx) const {
        return {bytes.data(), width, height, rowBytes, format};
    }
};

// The B, G, R, A of the cropped bitmap's pixel.
std::array<int, 4> at(const imaging::Bitmap& bitmap, int x, int y) {
    const std::uint8_t* p = bitmap.scanLine(y) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

} // namespace

// Every case expects alpha 255 even though the picture holds 7, for BGRA too. A second monitor at
// x 1920 maps the rectangle's x 1950 to the picture's 30; the corner case clips 40x40 at (190, 95)
// to 10x5; the monitor at x -200 maps -210..-190 to columns 0..9.
TEST(PortalCrop, TheRectangleIsCutOutOfTheSharedMonitor) {
    const Picture picture(200, 100, 12);
    struct Case {
        const char* what;
        MonitorPixelFormat format;
        QRect monitor;
        QRect rectangle;
        QSize size;
        // The monitor pixel that lands at the bitmap's (0, 0) and its last pixel.
        QPoint first;
        QPoint last;
    };
    const Case cases[] = {
        {"monitor at the origin",
         MonitorPixelFormat::BGRx,
         {0, 0, 200, 100},
         {30, 40, 64, 48},
         {64, 48},
         {30, 40},
         {93, 87}},
        {"second monitor to the right",
         MonitorPixelFormat::BGRA,
         {1920, 0, 200, 100},
         {1950, 10, 20, 10},
         {20, 10},
         {30, 10},
         {49, 19}},
        {"clipped at the monitor's corner",
         MonitorPixelFormat::BGRx,
         {0, 0, 200, 100},
         {190, 95, 40, 40},
         {10, 5},
         {190, 95},
         {199, 99}},
        {"monitor left of the primary",
         MonitorPixelFormat::BGRx,
         {-200, 0, 200, 100},
         {-210, 0, 20, 5},
         {10, 5},
         {0, 0},
         {9, 4}},
        // A desktop scaled by 2: the picture has twice the monitor's pixels.
        {"scaled desktop", MonitorPixelFormat::BGRx, {0, 0, 100, 50}, {10, 20, 30, 10}, {30, 10}, {20, 40}, {78, 58}},
    };
    for (const Case& c : cases) {
        QString error;
        const imaging::Bitmap bitmap = cropMonitorFrame(picture.frame(c.format), c.monitor, c.rectangle, &error);
        ASSERT_FALSE(bitmap.isNull()) << c.what << ": " << error.toStdString();
        EXPECT_EQ(QSize(bitmap.width(), bitmap.height()), c.size) << c.what;
        const auto expect = [&](QPoint p) { return std::array<int, 4>{p.x(), p.y(), (p.x() + p.y()) & 0xFF, 255}; };
        EXPECT_EQ(at(bitmap, 0, 0), expect(c.first)) << c.what;
        EXPECT_EQ(at(bitmap, bitmap.width() - 1, bitmap.height() - 1), expect(c.last)) << c.what;
    }
}

// Pixel (3, 2) holds 3, 2, 5; read as R, G, B and written as B, G, R it becomes 5, 2, 3.
TEST(PortalCrop, RedAndBlueAreSwappedForRgbStreams) {
    const Picture picture(8, 8);
    for (const MonitorPixelFormat format : {MonitorPixelFormat::RGBx, MonitorPixelFormat::RGBA}) {
        const imaging::Bitmap bitmap = cropMonitorFrame(picture.frame(format), {0, 0, 8, 8}, {3, 2, 2, 2}, nullptr);
        ASSERT_FALSE(bitmap.isNull());
        EXPECT_EQ(at(bitmap, 0, 0), (std::array<int, 4>{5, 2, 3, 255}));
    }
}

TEST(PortalCrop, ARectangleOffTheMonitorOrAnEmptyPictureIsAnError) {
    const Picture picture(8, 8);
    QString error;
    EXPECT_TRUE(cropMonitorFrame(picture.frame(), {0, 0, 8, 8}, {20, 0, 4, 4}, &error).isNull());
    EXPECT_TRUE(error.contains(QLatin1String("outside")));
    error.clear();
    EXPECT_TRUE(cropMonitorFrame(MonitorFrame{}, {0, 0, 8, 8}, {0, 0, 4, 4}, &error).isNull());
    EXPECT_FALSE(error.isEmpty());
    // Rows shorter than the width say would read past each row.
    MonitorFrame shortRows = picture.frame();
    // 16 bytes a row is less than the 8 * 4 = 32 that the width needs.
    shortRows.rowBytes = 16;
    EXPECT_TRUE(cropMonitorFrame(shortRows, {0, 0, 8, 8}, {0, 0, 4, 4}, nullptr).isNull());
}

namespace {

// Hands the test's picture to the reader at once, or fails with a fixed message while there is
// none.
class TestFrames : public MonitorFrameSource {
public:
    const Picture* picture = nullptr;
    bool readLatest(const std::function<void(const MonitorFrame&)>& reader, QString* error) override {
        if (!picture) {
            if (error)
                *error = QStringLiteral("no picture yet");
            return false;
        }
        reader(picture->frame());
        return true;
    }
};

} // namespace

// A null first argument and an empty monitor rectangle; once a picture exists the bounds become
// its size, and (10, 5) reads 10, 5, 15.
TEST(PortalScreenGrabber, GrabsFromTheLatestPictureAndSaysWhenThereIsNone) {
    auto frames = std::make_unique<TestFrames>();
    TestFrames* source = frames.get();
    // The portal did not tell the monitor's place: the picture is the desktop.
    PortalScreenGrabber grabber(nullptr, QRect(), std::move(frames));
    QString error;
    EXPECT_TRUE(grabber.grab({0, 0, 4, 4}, &error).isNull());
    EXPECT_EQ(error, QStringLiteral("no picture yet"));

    const Picture picture(64, 32);
    source->picture = &picture;
    const imaging::Bitmap bitmap = grabber.grab({10, 5, 4, 4}, &error);
    ASSERT_FALSE(bitmap.isNull()) << error.toStdString();
    EXPECT_EQ(at(bitmap, 0, 0), (std::array<int, 4>{10, 5, 15, 255}));
    EXPECT_EQ(grabber.desktopBounds(), QRect(0, 0, 64, 32));
    error.clear();
    EXPECT_TRUE(grabber.grab({100, 100, 4, 4}, &error).isNull());
    EXPECT_TRUE(error.contains(QLatin1String("outside")));
}

// Both a factory that makes a grabber and one that fails are tried; the test waits for the first
// tick before reading grabberError().
TEST(ScreenCaptureLink, KeepsWhyItHasNoGrabberForTheSource) {
    for (const bool made : {false, true}) {
        ScreenCaptureLink link([&](QString* error) -> std::unique_ptr<ScreenGrabber> {
            if (made) {
                auto frames = std::make_unique<TestFrames>();
                return std::make_unique<PortalScreenGrabber>(nullptr, QRect(0, 0, 8, 8), std::move(frames));
            }
            *error = QStringLiteral("no screen-cast portal");
            return nullptr;
        });
        std::promise<void> ticked;
        std::once_flag once;
        // call_once because the tick may run again before stop(), and a second set_value on the
        // promise would throw.
        link.start(500, [&](ScreenGrabber*) { std::call_once(once, [&] { ticked.set_value(); }); });
        ticked.get_future().wait();
        EXPECT_EQ(link.grabberError(), made ? QString() : QStringLiteral("no screen-cast portal"));
        link.stop();
    }
}
