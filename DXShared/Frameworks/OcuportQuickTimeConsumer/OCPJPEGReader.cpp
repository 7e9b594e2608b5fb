#include "OCPJPEGReader.h"

#include "OCPImage.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    bool warned = false;
};

void onError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }

void onMessage(j_common_ptr info, int level) {
    if (level < 0) {
        // Corrupt data the library can step over (premature end, bad Huffman code): the
        // picture would come out partly grey, so it counts as undecodable.
        reinterpret_cast<ErrorManager*>(info->err)->warned = true;
    }
}

// Allocated outside the frame that calls setjmp, so that a long jump skips no destructor.
[[gnu::noinline]] std::uint8_t* allocate(imaging::Bitmap& out, int width, int height) {
    out = imaging::Bitmap(width, height, imaging::PixelLayout::BGRAPremultiplied,
                          imaging::Bitmap::Contents::Uninitialised);
    return out.data();
}

// Only trivially destructible locals live here (see allocate()).
bool decode(const unsigned char* bytes, unsigned long size, imaging::Bitmap& out) {
    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.emit_message = onMessage;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, size);
    jpeg_read_header(&info, TRUE);
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > unsigned(kOCPMaxPictureDimension)
        || info.image_height > unsigned(kOCPMaxPictureDimension)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_EXT_BGRA; // alpha comes out as 255: opaque
    jpeg_start_decompress(&info);
    std::uint8_t* pixels = allocate(out, int(info.output_width), int(info.output_height));
    const int rowBytes = out.rowBytes();
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + std::ptrdiff_t(info.output_scanline) * rowBytes;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return !errors.warned;
}

} // namespace

imaging::Bitmap OCPJPEGReader::read(const QByteArray& data) {
    imaging::Bitmap out;
    if (data.size() < 4
        || !decode(reinterpret_cast<const unsigned char*>(data.constData()), static_cast<unsigned long>(data.size()),
                   out)) {
        return {};
    }
    return out;
}
