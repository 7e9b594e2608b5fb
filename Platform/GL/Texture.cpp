/*
 * Creates textures of either target and any texel format and uploads 32-bit pixels or floats into
 * them. Eight-bit uploads send the bytes to GL unchanged as R,G,B,A, and a texture swizzle set by
 * setStorageOrder() puts the channels back in order when sampled; m_storageOrder,
 * m_contentsDefined and m_renderTarget together decide whether an upload changes the swizzle,
 * reorders its rows on the processor, or lets the driver convert. Every call that binds a texture
 * does so through ScopedTextureBinding, which puts the caller's binding back afterwards.
 * pixelTransfer() and formatInfo() map layouts and formats to the GL enums passed with pixel data.
 */
#include "Texture.h"

#include "Bitmap.h"
#include "ContextInfo.h"
#include "GLError.h"

#include <QtEndian>

#include <vector>

namespace platform::gl {

using imaging::PixelLayout;

GLenum glTarget(TextureTarget target) {
    return target == TextureTarget::Rectangle ? GL_TEXTURE_RECTANGLE : GL_TEXTURE_2D;
}

// Premultiplied layouts map like their straight forms, since only where the channels sit matters
// here; the RGBA cases break to the final return and are read in memory order.
PixelTransfer pixelTransfer(PixelLayout layout) {
    switch (layout) {
    case PixelLayout::ARGB:
    case PixelLayout::ARGBPremultiplied:
        // Bytes A,R,G,B read as one native 32-bit word put B in the high byte on little-endian
        // machines and A on big-endian ones; the packed type names the first component (B of
        // BGRA) in the high byte, the reversed type in the low byte.
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            return {GL_BGRA, GL_UNSIGNED_INT_8_8_8_8};
        } else {
            return {GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
        }
    case PixelLayout::BGRA:
    case PixelLayout::BGRAPremultiplied:
        return {GL_BGRA, GL_UNSIGNED_BYTE};
    case PixelLayout::RGBA:
    case PixelLayout::RGBAPremultiplied:
        break;
    }
    return {GL_RGBA, GL_UNSIGNED_BYTE};
}

namespace {

int maxSizeFor(TextureTarget target) {
    return target == TextureTarget::Rectangle ? maxRectangleTextureSize() : maxTextureSize();
}

GLenum proxyTarget(TextureTarget target) {
    return target == TextureTarget::Rectangle ? GL_PROXY_TEXTURE_RECTANGLE : GL_PROXY_TEXTURE_2D;
}

// Binds a texture for the length of a call and puts the previous binding back.
class ScopedTextureBinding {
public:
    // Only the rectangle and 2D bindings are queried, matching the two targets of TextureTarget.
    ScopedTextureBinding(GLenum target, GLuint name) : m_target(target) {
        glGetIntegerv(target == GL_TEXTURE_RECTANGLE ? GL_TEXTURE_BINDING_RECTANGLE : GL_TEXTURE_BINDING_2D,
                      &m_previous);
        glBindTexture(target, name);
    }
    // Restoring in the destructor puts the previous texture back even on early returns.
    ~ScopedTextureBinding() { glBindTexture(m_target, GLuint(m_previous)); }
    ScopedTextureBinding(const ScopedTextureBinding&) = delete;
    ScopedTextureBinding& operator=(const ScopedTextureBinding&) = delete;

private:
    GLenum m_target;
    GLint m_previous = 0;
};

} // namespace

// The RGBA formats fall through to the 4 below.
int componentCount(TextureFormat format) {
    switch (format) {
    case TextureFormat::R32F:
        return 1;
    case TextureFormat::Rg32F:
        return 2;
    case TextureFormat::Rgba8:
    case TextureFormat::Rgba16F:
    case TextureFormat::Rgba32F:
        break;
    }
    return 4;
}

namespace {

struct FormatInfo {
    GLint internalFormat;
    GLenum format;
    GLenum type;
};

FormatInfo formatInfo(TextureFormat format) {
    switch (format) {
    case TextureFormat::Rgba16F:
        return {GL_RGBA16F, GL_RGBA, GL_FLOAT};
    case TextureFormat::Rgba32F:
        return {GL_RGBA32F, GL_RGBA, GL_FLOAT};
    case TextureFormat::R32F:
        return {GL_R32F, GL_RED, GL_FLOAT};
    case TextureFormat::Rg32F:
        return {GL_RG32F, GL_RG, GL_FLOAT};
    case TextureFormat::Rgba8:
        break;
    }
    // Rgba8 with a BGRA unsigned-byte transfer; create() passes no data, so this pair only has to
    // be valid.
    return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
}

} // namespace

Texture::Texture(GLObject name, TextureTarget target, QSize size, TextureFormat format)
    : m_name(std::move(name)), m_target(target), m_size(size), m_format(format) {}

bool Texture::accepts(QSize size, TextureTarget target) {
    if (!hasCurrentContext() || size.width() <= 0 || size.height() <= 0) {
        return false;
    }
    // Drains earlier errors so the check below sees only those of the proxy call.
    while (glGetError() != GL_NO_ERROR) {
    }
    glTexImage2D(proxyTarget(target), 0, GL_RGBA8, size.width(), size.height(), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    GLint width = 0;
    glGetTexLevelParameteriv(proxyTarget(target), 0, GL_TEXTURE_WIDTH, &width);
    // A proxy the driver cannot hold reports width 0, so both the error check and the width must
    // pass.
    return glGetError() == GL_NO_ERROR && width != 0;
}

Texture Texture::create(QSize size, TextureTarget target, Error* error) {
    return create(size, TextureFormat::Rgba8, target, error);
}

Texture Texture::create(QSize size, TextureFormat format, TextureTarget target, Error* error) {
    if (!hasCurrentContext()) {
        setGLError(error, NoContextError, QStringLiteral("no OpenGL context is current"));
        return {};
    }
    // Deletes the queued names this context may delete before allocating more.
    ResourceCollector::collect();
    const int limit = maxSizeFor(target);
    // With a limit of 16384, a 16384×1 texture passes while 16385×1 or 0×1 is refused before any
    // GL name is made.
    if (size.width() <= 0 || size.height() <= 0 || size.width() > limit || size.height() > limit) {
        setGLError(error, BadArgumentError,
                   QStringLiteral("a %1×%2 texture is outside 1…%3").arg(size.width()).arg(size.height()).arg(limit));
        return {};
    }
    reportError("before creating a texture");
    GLuint name = 0;
    glGenTextures(1, &name);
    // Wrapped at once, so every return below drops the object and deletes the name.
    GLObject object(ObjectKind::Texture, name);
    const GLenum glTarget = gl::glTarget(target);
    ScopedTextureBinding binding(glTarget, name);
    // Float formats get nearest sampling, so a lookup returns one texel's values without mixing in
    // its neighbours.
    const GLint filter = format == TextureFormat::Rgba8 ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(glTarget, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(glTarget, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(glTarget, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(glTarget, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Max level 0 makes level 0 the only level the 2D texture uses, matching the single level
    // allocated below.
    if (target == TextureTarget::TwoD) {
        glTexParameteri(glTarget, GL_TEXTURE_MAX_LEVEL, 0);
    }
    const FormatInfo info = formatInfo(format);
    glTexImage2D(glTarget, 0, info.internalFormat, size.width(), size.height(), 0, info.format, info.type, nullptr);
    // A nonzero code means the allocation failed; object drops with the return and its name is
    // deleted.
    if (const GLenum code = reportError("glTexImage2D")) {
        setGLError(error, int(code),
                   QStringLiteral("OpenGL refuses a %1×%2 texture (%3)")
                       .arg(size.width())
                       .arg(size.height())
                       .arg(QString::fromLatin1(errorName(code))));
        return {};
    }
    return Texture(std::move(object), target, size, format);
}

void Texture::bind() const { glBindTexture(glTarget(), id()); }

void Texture::setStorageOrder(PixelLayout order) {
    // An unchanged order needs no bind and no GL call.
    if (order == m_storageOrder) {
        return;
    }
    // Logical channel c is found in the storage channel at c's byte offset.
    const imaging::ChannelOffsets offsets = imaging::channelOffsets(order);
    static const GLint channel[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    // For BGRA storage, R sits at byte 2, so sampled red reads GL_BLUE, the component the R byte
    // was stored in.
    const GLint swizzle[4] = {channel[offsets.r], channel[offsets.g], channel[offsets.b], channel[offsets.a]};
    ScopedTextureBinding binding(glTarget(), id());
    glTexParameteriv(glTarget(), GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    m_storageOrder = order;
}

void Texture::setLinearFiltering(bool linear) const {
    if (isNull()) {
        return;
    }
    ScopedTextureBinding binding(glTarget(), id());
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(glTarget(), GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(glTarget(), GL_TEXTURE_MAG_FILTER, filter);
}

bool Texture::uploadRows(const std::uint8_t* pixels, int rowBytes, PixelLayout layout, int width, int rowCount,
                         int destinationRow, Error* error) {
    if (isNull()) {
        return setGLError(error, BadArgumentError, QStringLiteral("upload into a null texture"));
    }
    if (!hasCurrentContext()) {
        return setGLError(error, NoContextError, QStringLiteral("no OpenGL context is current"));
    }
    if (m_format != TextureFormat::Rgba8) {
        return setGLError(error, BadArgumentError, QStringLiteral("32-bit pixels uploaded into a float texture"));
    }
    // rowBytes must hold width whole pixels and the rows must fit from destinationRow on; 10 rows
    // at row 95 of a 100-row texture are refused because 105 > 100.
    if (pixels == nullptr || width <= 0 || rowCount < 0 || rowBytes < width * 4 || destinationRow < 0
        || width > m_size.width() || destinationRow + rowCount > m_size.height()) {
        return setGLError(error, BadArgumentError,
                          QStringLiteral("%1 rows of %2 pixels (%3 bytes each) do not fit a %4×%5 texture at row %6")
                              .arg(rowCount)
                              .arg(width)
                              .arg(rowBytes)
                              .arg(m_size.width())
                              .arg(m_size.height())
                              .arg(destinationRow));
    }
    // Zero rows pass the checks and return without touching GL or the content flags.
    if (rowCount == 0) {
        return true;
    }
    reportError("before a texture upload");
    // The straight form of layout, since premultiplication does not change where the channels sit.
    const PixelLayout order = imaging::withPremultiplied(layout, false);
    const bool wholeTexture = destinationRow == 0 && rowCount == m_size.height() && width == m_size.width();
    PixelTransfer transfer = pixelTransfer(PixelLayout::RGBA); // the bytes as they are
    std::vector<std::uint8_t> reordered;
    if (m_renderTarget) {
        // What framebuffers draw is R,G,B,A: the driver reorders the upload to match.
        transfer = pixelTransfer(layout);
    } else if (!m_contentsDefined || wholeTexture || order == m_storageOrder) {
        // Changing the swizzle alone is enough when no stored texel keeps the old order: nothing
        // defined yet, every texel replaced, or the same order already.
        setStorageOrder(order);
    } else {
        // Some rows in another byte order than the rest of the texture: reorder just these.
        const int packed = width * 4;
        reordered.resize(std::size_t(packed) * std::size_t(rowCount));
        imaging::convertPixels(pixels, rowBytes, order, reordered.data(), packed, m_storageOrder, width, rowCount);
        pixels = reordered.data();
        rowBytes = packed;
    }
    ScopedTextureBinding binding(glTarget(), id());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // GL_UNPACK_ROW_LENGTH counts pixels: rowBytes 4100 for width 1000 gives 1025, skipping 100
    // padding bytes per row.
    if (rowBytes % 4 == 0) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rowBytes / 4);
        glTexSubImage2D(glTarget(), 0, 0, destinationRow, width, rowCount, transfer.format, transfer.type, pixels);
    } else {
        // Rows that are not a whole number of pixels apart cannot be described to GL in one go.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        // rowBytes 4098 is not a multiple of 4, so each row is sent on its own from its own start.
        for (int row = 0; row < rowCount; ++row) {
            glTexSubImage2D(glTarget(), 0, 0, destinationRow + row, width, 1, transfer.format, transfer.type,
                            pixels + std::ptrdiff_t(row) * rowBytes);
        }
    }
    // Reset to the default so later transfers in this context read tightly packed rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (const GLenum code = reportError("glTexSubImage2D")) {
        return setGLError(error, int(code),
                          QStringLiteral("OpenGL refuses the upload (%1)").arg(QString::fromLatin1(errorName(code))));
    }
    m_contentsDefined = true;
    // Set only after a successful upload, from the layout as passed, including its premultiplied
    // form.
    m_premultiplied = imaging::isPremultiplied(layout);
    return true;
}

bool Texture::upload(const imaging::Bitmap& bitmap, int usedRows, Error* error) {
    if (bitmap.isNull()) {
        return setGLError(error, BadArgumentError, QStringLiteral("upload of a null bitmap"));
    }
    // A negative usedRows means every row: -1 on a 480-row bitmap gives 480; the width is checked
    // in uploadRows.
    const int rows = usedRows < 0 ? bitmap.height() : usedRows;
    if (rows > bitmap.height()) {
        return setGLError(error, BadArgumentError,
                          QStringLiteral("%1 used rows of a %2-row bitmap").arg(rows).arg(bitmap.height()));
    }
    return uploadRows(bitmap.data(), bitmap.rowBytes(), bitmap.layout(), bitmap.width(), rows, 0, error);
}

} // namespace platform::gl

namespace platform::gl {

bool Texture::uploadFloats(const float* values, Error* error) {
    // Rgba8 textures take uploadRows instead.
    if (isNull() || values == nullptr || m_format == TextureFormat::Rgba8) {
        return setGLError(error, BadArgumentError, QStringLiteral("float upload into a null or 8-bit texture"));
    }
    if (!hasCurrentContext()) {
        return setGLError(error, NoContextError, QStringLiteral("no OpenGL context is current"));
    }
    reportError("before a float upload");
    const FormatInfo info = formatInfo(m_format);
    ScopedTextureBinding binding(glTarget(), id());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // values must hold width×height×componentCount() floats, tightly packed; a 256×1 Rg32F texture
    // reads 512.
    glTexSubImage2D(glTarget(), 0, 0, 0, m_size.width(), m_size.height(), info.format, GL_FLOAT, values);
    if (const GLenum code = reportError("glTexSubImage2D (floats)")) {
        return setGLError(error, int(code), QStringLiteral("OpenGL refuses the upload (%1)").arg(errorName(code)));
    }
    // The storage order and the premultiplied flag stay as they were.
    m_contentsDefined = true;
    return true;
}

} // namespace platform::gl
