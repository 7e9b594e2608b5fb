#pragma once
// Pictures from files and bytes: every picture that enters a movie as a frame is decoded
// here. The file's type comes from its name when the name says (the decoder still looks at
// the bytes when the name lies), only the first picture of a multi-picture file is decoded,
// the pixels are brought into sRGB from an embedded profile, the picture is turned upright by
// its EXIF orientation, and the file's properties (CIImageInfo) ride along with the image so
// that its pixel aspect ratio is known when it is inserted.
#include "CIImageInfo.h"

#include "AffineTransform.h"
#include "Image.h"

#include <QByteArray>
#include <QSizeF>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <optional>

namespace FWTImage {

// Option: the decoder's format name ("png", "jpeg", ...) to try first.
inline const QString TypeIdentifierHint = QStringLiteral("kCGImageSourceTypeIdentifierHint");

// The picture in the file, upright and with its info; null when the file cannot be read
// (logged) or decoded.
imaging::Image imageWithContentsOfURL(const QUrl& url, const QVariantMap& options = {});
// The same from bytes (a dropped or pasted picture); null for empty or undecodable bytes.
imaging::Image imageWithData(const QByteArray& data, const QVariantMap& options = {});

// The EXIF orientation tag's map of the plane for this image (the identity for codes outside
// 1…8), and the image moved by it.
imaging::AffineTransform transformForOrientation(const imaging::Image& image, int orientation);
imaging::Image imageByApplyingOrientation(const imaging::Image& image, int orientation);

QSizeF size(const imaging::Image& image);
// Vertical ÷ horizontal resolution of the attached info: 1.0 without info or when either is 0.
double pixelAspectRatio(const imaging::Image& image);
std::optional<CIImageInfo> info(const imaging::Image& image);
imaging::Image setInfo(const imaging::Image& image, const CIImageInfo& info);

// The file-name extensions of every picture type this machine decodes (lower case): the one
// list the import filter and the open panels use.
const QStringList& imageFileTypes();
bool isImageFileType(const QString& extension);

} // namespace FWTImage
