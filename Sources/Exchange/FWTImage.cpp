/*
 * Decodes picture files and bytes into images that are turned upright and carry their file
 * properties. A file is read, memory-mapped when possible, and passed on as bytes. `imageWithData`
 * first tries the caller's format hint and then lets Qt recognise the format from the bytes. It
 * records the orientation tag with auto-transform switched off, converts any embedded colour
 * profile to sRGB and builds a CIImageInfo from the decoded picture. It then turns the image
 * upright with `imageByApplyingOrientation` and stores the info under a private property key,
 * where `info` and `pixelAspectRatio` read it back.
 */
#include "FWTImage.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtGlobal>

#include <cmath>

namespace FWTImage {

namespace {

// A private key: only images made here carry an info.
const QString kInfoKey = QStringLiteral("FWTImage.info");

// Turns Qt's dots per metre into DPI: 2835 dots per metre times 0.0254 gives about 72.
constexpr double kInchesPerMeter = 0.0254;

// The EXIF code of the decoder's transformation (Qt reads the tag and reports it this way).
int exifOrientation(QImageIOHandler::Transformations t) {
    // Any combination of flags not listed here maps to 0, the same code as an untagged file.
    switch (int(t)) {
    case QImageIOHandler::TransformationNone:
        return 1;
    case QImageIOHandler::TransformationMirror:
        return 2;
    case QImageIOHandler::TransformationRotate180:
        return 3;
    case QImageIOHandler::TransformationFlip:
        return 4;
    case QImageIOHandler::TransformationFlipAndRotate90:
        return 5;
    case QImageIOHandler::TransformationRotate90:
        return 6;
    case QImageIOHandler::TransformationMirrorAndRotate90:
        return 7;
    case QImageIOHandler::TransformationRotate270:
        return 8;
    default:
        return 0;
    }
}

// An indexed picture counts as Gray only when every palette entry is gray. Alpha8 is counted as
// Gray.
QString colorModelOf(const QImage& image) {
    switch (image.format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Alpha8:
        return QStringLiteral("Gray");
    case QImage::Format_Indexed8:
        return image.allGray() ? QStringLiteral("Gray") : QStringLiteral("RGB");
    default:
        return QStringLiteral("RGB");
    }
}

// Bits per channel. Half-float formats report 16, the same as 16-bit integer formats, and every
// format not listed reports 8.
int depthOf(const QImage& image) {
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return 1;
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
        return 16;
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
        return 16;
    case QImage::Format_RGBX32FPx4:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied:
        return 32;
    default:
        return 8;
    }
}

} // namespace

imaging::Image imageWithContentsOfURL(const QUrl& url, const QVariantMap& callerOptions) {
    QVariantMap options = callerOptions;
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    // A hint given by the caller wins. Otherwise the extension is used only when the decoder knows
    // it, so a file named "x.txt" gets no hint.
    if (!options.contains(TypeIdentifierHint)) {
        const QString extension = QFileInfo(path).suffix().toLower();
        if (isImageFileType(extension))
            options.insert(TypeIdentifierHint, extension);
    }
    QFile file(path);
    QByteArray data;
    // A URL that is not a local file leaves the path empty and fails here with a "Not a file"
    // warning.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        qWarning("%s", qPrintable(path.isEmpty() ? QStringLiteral("Not a file: %1").arg(url.toString())
                                                 : QStringLiteral("%1: %2").arg(path, file.errorString())));
        return {};
    }
    // Mapped when the file allows it (a regular file); the decoder copies what it keeps, and
    // the mapping lives until the file closes at the end of this function.
    if (uchar* mapped = file.size() > 0 ? file.map(0, file.size()) : nullptr) {
        // fromRawData wraps the mapped bytes without copying them.
        data = QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), file.size());
    } else {
        // An empty file, or one that cannot be mapped, is read into memory instead.
        data = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            qWarning("%s", qPrintable(QStringLiteral("%1: %2").arg(path, file.errorString())));
            return {};
        }
    }
    return imageWithData(data, options);
}

imaging::Image imageWithData(const QByteArray& constData, const QVariantMap& options) {
    if (constData.isEmpty())
        return {};
    QByteArray data = constData; // QBuffer wants a non-const array; this shares, never copies
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    bool tagged = false;
    QImageIOHandler::Transformations transformation = QImageIOHandler::TransformationNone;
    QString problem;
    auto decode = [&](const QByteArray& format) {
        // Rewinds the buffer, because the first, hinted attempt may have consumed bytes before the
        // second attempt starts.
        buffer.seek(0);
        QImageReader reader(&buffer, format);
        // Auto-transform is off because the orientation is applied later by
        // imageByApplyingOrientation; letting the reader turn the picture as well would turn it
        // twice.
        reader.setAutoTransform(false);
        tagged = reader.supportsOption(QImageIOHandler::ImageTransformation);
        transformation = reader.transformation();
        QImage decoded = reader.read();
        if (decoded.isNull())
            problem = reader.errorString();
        return decoded;
    };
    // The hint goes first; a name that lies is only a hint, so the bytes decide after it.
    const QByteArray hint = options.value(TypeIdentifierHint).toString().toLatin1();
    QImage picture = decode(hint);
    if (picture.isNull() && !hint.isEmpty())
        picture = decode(QByteArray());
    if (picture.isNull()) {
        qWarning("%s", qPrintable(QStringLiteral("The picture cannot be decoded: %1").arg(problem)));
        return {};
    }
    // A format that cannot carry the tag has none: 0, as for a file without it.
    const int orientation = tagged ? exifOrientation(transformation) : 0;
    // Width and height are those of the picture as stored, read before orientation is applied, so
    // a picture with code 6 reports its unturned sides.
    QVariantMap properties{
        {CIImagePropertyColorModel, colorModelOf(picture)},
        {CIImagePropertyDepth, depthOf(picture)},
        {CIImagePropertyOrientation, orientation},
        {CIImagePropertyPixelWidth, picture.width()},
        {CIImagePropertyPixelHeight, picture.height()},
        {CIImagePropertyDPIWidth, picture.dotsPerMeterX() * kInchesPerMeter},
        {CIImagePropertyDPIHeight, picture.dotsPerMeterY() * kInchesPerMeter},
    };
    // An embedded profile: the pixels are brought from it into sRGB, the space every frame is
    // stored in. Without one the pixels are taken as sRGB already.
    const QColorSpace space = picture.colorSpace();
    if (space.isValid()) {
        properties.insert(CIImagePropertyProfileName, space.description());
        if (space != QColorSpace(QColorSpace::SRgb))
            picture.convertToColorSpace(QColorSpace::SRgb);
    }
    const CIImageInfo info(properties);
    return setInfo(imageByApplyingOrientation(imaging::Image::fromQImage(picture), orientation), info);
}

imaging::AffineTransform transformForOrientation(const imaging::Image& image, int orientation) {
    const imaging::Rect extent = image.extent();
    // Sides are whole pixels. An empty or infinite extent gives 0, so the offsets built from w and
    // h are dropped.
    const double w = extent.isEmpty() || extent.isInfinite() ? 0 : std::trunc(extent.width());
    const double h = extent.isEmpty() || extent.isInfinite() ? 0 : std::trunc(extent.height());
    switch (orientation) {
    case 2:
        return {-1, 0, 0, 1, w, 0};
    case 3:
        return {-1, 0, 0, -1, w, h};
    case 4:
        return {1, 0, 0, -1, 0, h};
    case 5:
        return {0, -1, -1, 0, h, w};
    case 6:
        return {0, -1, 1, 0, 0, w};
    case 7:
        return {0, 1, 1, 0, 0, 0};
    case 8:
        return {0, 1, -1, 0, h, 0};
    default:
        return imaging::AffineTransform::identity();
    }
}

imaging::Image imageByApplyingOrientation(const imaging::Image& image, int orientation) {
    return image.transformed(transformForOrientation(image, orientation));
}

QSizeF size(const imaging::Image& image) {
    const imaging::Rect extent = image.extent();
    return extent.isEmpty() ? QSizeF() : QSizeF(extent.width(), extent.height());
}

double pixelAspectRatio(const imaging::Image& image) {
    const std::optional<CIImageInfo> i = info(image);
    // Example: 72 DPI across and 144 DPI down gives 2.0. A zero resolution falls back to square
    // pixels rather than dividing by 0.
    if (!i || i->DPIHeight() == 0 || i->DPIWidth() == 0)
        return 1.0;
    return double(i->DPIHeight()) / double(i->DPIWidth());
}

std::optional<CIImageInfo> info(const imaging::Image& image) {
    const QVariant value = image.properties().value(kInfoKey);
    // An image that never passed through setInfo has no such property and yields nullopt.
    if (!value.canConvert<CIImageInfo>())
        return std::nullopt;
    return value.value<CIImageInfo>();
}

imaging::Image setInfo(const imaging::Image& image, const CIImageInfo& info) {
    // A null image is returned as it is, without info.
    if (image.isNull())
        return image;
    QVariantMap properties = image.properties();
    properties.insert(kInfoKey, QVariant::fromValue(info));
    return image.withProperties(properties);
}

const QStringList& imageFileTypes() {
    // Built once, on the first call, from the formats Qt could decode at that moment.
    static const QStringList types = [] {
        QStringList list;
        for (const QByteArray& format : QImageReader::supportedImageFormats())
            list << QString::fromLatin1(format).toLower();
        // Lower-casing can make names equal (such as "JPG" and "jpg"), so duplicates are removed.
        list.removeDuplicates();
        return list;
    }();
    return types;
}

bool isImageFileType(const QString& extension) {
    // An empty extension is never a picture type. The comparison ignores case.
    return !extension.isEmpty() && imageFileTypes().contains(extension.toLower());
}

} // namespace FWTImage
