/*
 * Decodes JPEG and PNG data held in memory into BGRA bitmaps, using libjpeg and libpng's
 * simplified API. Each way a decode can end becomes either a bitmap or a null bitmap with a
 * sentence. For JPEG, decodeJPEG sets up an ErrorManager whose hooks record the library's text.
 * The inner decode() sets a long-jump target, so a fatal library error returns Unreadable from it,
 * and any warning marks the result Damaged. Both formats check the header's size against maxSide
 * before any pixel memory is allocated. PNG reads the header, checks the size, then finishes into
 * a bitmap and premultiplies afterwards when the file had alpha.
 */
#include "PictureDecoders.h"

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace imaging {

namespace {

// How a decode ended; the library's text, if any, is in ErrorManager::text.
enum class Outcome { Decoded, Unreadable, Damaged, TooLarge };

// base must stay the first member: the library's hooks get only info->err, a pointer to base, and
// cast it back to the whole ErrorManager.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    bool warned = false;
    // Holds the first warning's text; a fatal error that follows overwrites it with its own
    // message.
    char text[JMSG_LENGTH_MAX] = {};
};

// Replaces libjpeg's default error exit, which would end the process. It formats the message, then
// jumps back to the setjmp in decode(), which frees the decompressor and returns Unreadable. It
// must never return to the library.
void onError(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    errors->base.format_message(info, errors->text);
    std::longjmp(errors->jump, 1);
}

// In libjpeg a negative level is a warning; levels 0 and up are trace messages and are ignored.
// Only the first warning's text is kept, so later warnings do not hide the first cause.
void onMessage(j_common_ptr info, int level) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    if (level < 0 && !errors->warned) {
        // Corrupt data the library can step over (premature end, bad Huffman code): the
        // picture would come out partly grey, so it counts as undecodable.
        errors->warned = true;
        errors->base.format_message(info, errors->text);
    }
}

// Allocated outside the frame that calls setjmp, so that a long jump skips no destructor.
[[gnu::noinline]] std::uint8_t* allocate(Bitmap& out, int width, int height) {
    out = Bitmap(width, height, PixelLayout::BGRAPremultiplied, Bitmap::Contents::Uninitialised);
    return out.data();
}

// Only trivially destructible locals live here (see allocate()).
Outcome decode(const unsigned char* bytes, unsigned long size, int maxSide, Bitmap& out, ErrorManager& errors,
               unsigned* width, unsigned* height) {
    // info has no destructor, so the long jump can leave this frame safely; the setjmp branch
    // frees what the library allocated for it.
    jpeg_decompress_struct info;
    // The error manager must be installed before jpeg_create_decompress, which can itself report
    // errors through it.
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.emit_message = onMessage;
    // Nonzero only when onError jumps back here; any library call below can end this way, starting
    // with jpeg_read_header on data that is not JPEG.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return Outcome::Unreadable;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, size);
    jpeg_read_header(&info, TRUE);
    *width = info.image_width;
    *height = info.image_height;
    // Zero sides are refused along with oversized ones. For example, a 48×20 picture with maxSide
    // 40 returns TooLarge, and width and height have already been passed out so the message can
    // name them.
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > unsigned(maxSide)
        || info.image_height > unsigned(maxSide)) {
        jpeg_destroy_decompress(&info);
        return Outcome::TooLarge;
    }
    // JCS_EXT_BGRA is a libjpeg-turbo colour space; with alpha fixed at 255, the bytes are the
    // same straight or premultiplied.
    info.out_color_space = JCS_EXT_BGRA; // alpha comes out as 255: opaque
    jpeg_start_decompress(&info);
    // The output size is known only after jpeg_start_decompress. No scaling is requested, so it
    // equals the header sizes checked above and fits in int.
    std::uint8_t* pixels = allocate(out, int(info.output_width), int(info.output_height));
    const int rowBytes = out.rowBytes();
    while (info.output_scanline < info.output_height) {
        // Each row is written at the bitmap's own stride, so padding between rows is left alone.
        JSAMPROW row = pixels + std::ptrdiff_t(info.output_scanline) * rowBytes;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    // A warning anywhere turns a complete picture into Damaged; the caller then drops the bitmap.
    return errors.warned ? Outcome::Damaged : Outcome::Decoded;
}

void fail(QString* error, const QString& reason) {
    if (error) {
        *error = reason;
    }
}

QString sizeRefused(const char* kind, unsigned width, unsigned height, int maxSide) {
    return QStringLiteral("The %1 picture is %2×%3 pixels; pictures of 1 to %4 pixels a side are accepted.")
        .arg(QLatin1String(kind))
        .arg(width)
        .arg(height)
        .arg(maxSide);
}

} // namespace

Bitmap decodeJPEG(const QByteArray& data, int maxSide, QString* error) {
    // Data this short is refused before libjpeg sees it, so an empty array never reaches
    // jpeg_mem_src.
    if (data.size() < 4) {
        fail(error, QStringLiteral("The JPEG data is too short to hold a picture (%1 bytes).").arg(data.size()));
        return {};
    }
    Bitmap out;
    // errors lives in this frame so its text can still be read after decode() returns.
    ErrorManager errors;
    unsigned width = 0;
    unsigned height = 0;
    const Outcome outcome = decode(reinterpret_cast<const unsigned char*>(data.constData()),
                                   static_cast<unsigned long>(data.size()), maxSide, out, errors, &width, &height);
    switch (outcome) {
    case Outcome::Decoded:
        // Only Decoded hands the bitmap on; in every other case out is dropped, even if it was
        // filled.
        return out;
    case Outcome::Unreadable:
        fail(error, QStringLiteral("The JPEG data cannot be decoded: %1.").arg(QString::fromLocal8Bit(errors.text)));
        break;
    case Outcome::Damaged:
        fail(error, QStringLiteral("The JPEG data is damaged: %1.").arg(QString::fromLocal8Bit(errors.text)));
        break;
    case Outcome::TooLarge:
        fail(error, sizeRefused("JPEG", width, height, maxSide));
        break;
    }
    return {};
}

Bitmap decodePNG(const QByteArray& data, int maxSide, QString* error) {
    if (data.size() < 8) { // not even the signature
        fail(error, QStringLiteral("The PNG data is too short to hold a picture (%1 bytes).").arg(data.size()));
        return {};
    }
    png_image image;
    // The simplified API needs the struct zeroed and version set before its first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.constData(), size_t(data.size()))) {
        fail(error, QStringLiteral("The PNG data cannot be read: %1.").arg(QString::fromLocal8Bit(image.message)));
        return {};
    }
    if (image.width == 0 || image.height == 0 || image.width > unsigned(maxSide) || image.height > unsigned(maxSide)) {
        fail(error, sizeRefused("PNG", image.width, image.height, maxSide));
        png_image_free(&image);
        return {};
    }
    // Read before format is overwritten: the header's format tells whether the file carries alpha.
    const bool hasAlpha = image.format & PNG_FORMAT_FLAG_ALPHA;
    image.format = PNG_FORMAT_BGRA; // straight alpha; opaque pictures get 255
    // Opaque files are tagged premultiplied at once, since alpha 255 makes both forms equal. Files
    // with alpha are read straight and converted afterwards.
    Bitmap out(int(image.width), int(image.height), hasAlpha ? PixelLayout::BGRA : PixelLayout::BGRAPremultiplied,
               Bitmap::Contents::Uninitialised);
    if (!png_image_finish_read(&image, nullptr, out.data(), out.rowBytes(), nullptr)) {
        fail(error, QStringLiteral("The PNG data is damaged: %1.").arg(QString::fromLocal8Bit(image.message)));
        png_image_free(&image);
        return {};
    }
    // For example, green 200 at alpha 128 becomes 100, as the tests expect.
    if (hasAlpha) {
        out.convertTo(PixelLayout::BGRAPremultiplied);
    }
    return out;
}

} // namespace imaging
