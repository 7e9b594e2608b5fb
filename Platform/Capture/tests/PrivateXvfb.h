#pragma once
// A private X server for tests that read the screen: its framebuffer lives in a file
// (-fbdir), an independent copy of what is on the screen; a pattern no two neighbouring
// pixels share can be drawn on its root window.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// After the test framework: Xlib's macros (None, Bool, Status) clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace capturetest {

// A private X server with its framebuffer in a file.
struct PrivateXvfb {
    PrivateXvfb() {
        server.setProgram(QStringLiteral("Xvfb"));
        // -displayfd 1: the server picks a free display and writes its number on stdout.
        server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                             QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-fbdir"),
                             folder.path(), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                             // Without it the server resets when the last client leaves, and
                             // the next connection may come while it does.
                             QStringLiteral("-noreset")});
        server.start();
        if (!server.waitForStarted(10000))
            return;
        while (server.waitForReadyRead(10000)) {
            const QByteArray out = server.readAllStandardOutput().trimmed();
            if (!out.isEmpty()) {
                display = QStringLiteral(":") + QString::fromLatin1(out);
                break;
            }
        }
    }
    ~PrivateXvfb() {
        server.terminate();
        server.waitForFinished(5000);
    }
    QTemporaryDir folder;
    QProcess server;
    QString display;
};

// The framebuffer file (XWD): a header, the colour map, then the rows.
struct Framebuffer {
    QByteArray bytes;
    quint32 field(int index) const {
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + 4 * index;
        return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
    }
    // B, G, R of a 32-bit little-endian pixel.
    const uchar* pixel(int x, int y) const {
        const quint32 headerSize = field(0), bytesPerLine = field(12), colours = field(19);
        return reinterpret_cast<const uchar*>(bytes.constData()) + headerSize + colours * 12 + y * bytesPerLine + x * 4;
    }
};

// A pattern no two neighbouring pixels share.
inline uint32_t patternAt(int x, int y) {
    return (uint32_t((x * 7 + y * 3) & 0xff) << 16) | (uint32_t((x * 13) ^ (y * 5)) & 0xff) << 8
           | uint32_t((x + y * 11) & 0xff);
}

inline void drawPattern(const QString& displayName, int width, int height) {
    Display* display = XOpenDisplay(displayName.toLocal8Bit().constData());
    ASSERT_NE(display, nullptr);
    const int screen = DefaultScreen(display);
    XImage* image = XCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap, 0,
                                 static_cast<char*>(malloc(size_t(width) * height * 4)), width, height, 32, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            XPutPixel(image, x, y, patternAt(x, y));
    XPutImage(display, DefaultRootWindow(display), DefaultGC(display, screen), image, 0, 0, 0, 0, width, height);
    XSync(display, False);
    XDestroyImage(image);
    XCloseDisplay(display);
}

} // namespace capturetest
