#pragma once
// Shared pieces of the exchange tests: picture files of every kind the tests need, pixels of
// a rendered image, and the messages Qt logged.
#include "CpuEvaluator.h"
#include "Image.h"
#include "TestEnvironment.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QStringList>

#include <mutex>
#include <ostream>

// Readable failure messages for Qt's text types.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << list.join(QStringLiteral(" | ")).toStdString();
}

namespace exchangetest {

// A fresh folder for this test's files under test-artifacts/exchange/<Suite.Test>/.
inline QString artifacts() {
    const QString dir = platform::testing::artifactsDir(QStringLiteral("exchange"));
    QDir().mkpath(dir);
    return dir;
}

// An asymmetric picture: four quadrants, red top left, green top right, blue bottom left,
// white bottom right, twice as wide as high.
inline QImage quadrants(int width = 64, int height = 32) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2, bottom = y >= height / 2;
            image.setPixel(x, y,
                           !bottom ? (right ? qRgb(0, 255, 0) : qRgb(255, 0, 0))
                                   : (right ? qRgb(255, 255, 255) : qRgb(0, 0, 255)));
        }
    }
    return image;
}

inline QByteArray encoded(const QImage& image, const char* format, int quality = 100) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

// A JPEG with an EXIF block that holds only the orientation tag (big-endian TIFF layout).
inline QByteArray jpegWithOrientation(const QImage& image, int orientation) {
    QByteArray jpeg = encoded(image, "jpeg");
    QByteArray exif("Exif\0\0", 6);
    const char tiff[] = {'M',  'M',
                         0,    42,
                         0,    0,
                         0,    8, // header, first IFD at 8
                         0,    1, // one entry
                         0x01, 0x12,
                         0,    3,
                         0,    0,
                         0,    1, // Orientation, SHORT, 1 value
                         0,    char(orientation),
                         0,    0, // the value
                         0,    0,
                         0,    0}; // no next IFD
    exif.append(tiff, sizeof tiff);
    QByteArray segment("\xFF\xE1", 2);
    const int length = int(exif.size()) + 2;
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(exif);
    jpeg.insert(2, segment); // right after the start-of-image marker
    return jpeg;
}

inline QString writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// The image's pixels, top row first.
inline QImage rendered(const imaging::Image& image) {
    imaging::Bitmap bitmap = imaging::CpuEvaluator().render(image, imaging::PixelLayout::BGRA);
    if (bitmap.isNull())
        return {};
    QImage out(bitmap.width(), bitmap.height(), QImage::Format_ARGB32);
    for (int y = 0; y < bitmap.height(); ++y)
        memcpy(out.scanLine(y), bitmap.data() + y * bitmap.rowBytes(), size_t(bitmap.width()) * 4);
    return out;
}

inline bool near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Collects what Qt logs while alive.
class LogCapture {
public:
    LogCapture() { s_instance = this, m_previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(m_previous), s_instance = nullptr; }
    QStringList lines() const {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        if (s_instance) {
            std::lock_guard lock(s_instance->m_mutex);
            s_instance->m_lines << message;
        }
    }
    inline static LogCapture* s_instance = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

} // namespace exchangetest
