// A small program the screen capture test runs on a private X server: it shows the screen
// source's frame window around the default area (30, 40, 640, 480), lets the source's link
// read the area, captures it as the capture road does, and writes the captured picture
// (raw BGRA rows) and the frame window's geometry to the files it is given.
#include "FWTScreenCaptureSource.h"
#include "FWTScreenCaptureSourceWindowController.h"

#include "CpuEvaluator.h"
#include "EventLoopSpin.h"

#include <QApplication>
#include <QFile>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    FWTScreenCaptureSource source;
    FWTScreenCaptureSourceWindowController* frame = source.screenCaptureSourceWindowController();
    source.openSettingsPanel(nullptr);
    source.selectDeviceWithName(QStringLiteral("Screen"));
    // The window is on the screen before the pictures that count are read.
    platform::testing::spinUntil([&] { return frame->window()->isVisible(); });
    app.processEvents();
    const int64_t after = source.readFrameCount() + 5;
    if (!platform::testing::spinUntil([&] { return source.readFrameCount() >= after; }, std::chrono::seconds(10)))
        return 3;
    platform::Error error;
    if (!source.captureForObject(nullptr, &error))
        return 4;
    platform::testing::spinUntil([&] { return !source.isCapturing(); });
    const imaging::Image captured = source.unprocessedCaptureFrame();
    if (captured.isNull())
        return 5;
    const imaging::Bitmap pixels = imaging::CpuEvaluator().render(captured, imaging::PixelLayout::BGRA);
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly))
        return 6;
    for (int y = 0; y < pixels.height(); ++y)
        out.write(reinterpret_cast<const char*>(pixels.scanLine(y)), pixels.width() * 4);
    out.close();
    QFile geometry(QString::fromLocal8Bit(argv[2]));
    if (!geometry.open(QIODevice::WriteOnly))
        return 7;
    const QRect g = frame->window()->geometry();
    geometry.write(QStringLiteral("%1 %2 %3 %4 %5 %6")
                       .arg(g.x())
                       .arg(g.y())
                       .arg(g.width())
                       .arg(g.height())
                       .arg(pixels.width())
                       .arg(pixels.height())
                       .toUtf8());
    source.prepareCleanup();
    source.cleanup();
    return 0;
}
