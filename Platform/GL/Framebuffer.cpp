/*
 * Builds framebuffer objects with one colour texture attached, clears them, and reads their pixels
 * back into bitmaps. create() makes the texture, attaches it and checks completeness, then
 * restores the caller's binding. Binding saves and restores the framebuffer bindings and viewport
 * around clear() and readInto(). readInto() reads in the contents' alpha convention, then reorders
 * or converts the bytes in place to the bitmap's layout.
 */
#include "Framebuffer.h"

#include "Bitmap.h"
#include "ContextInfo.h"
#include "GLError.h"

#include <QtEndian>

#include <cstring>
#include <utility>

namespace platform::gl {

using imaging::Bitmap;
using imaging::PixelLayout;

namespace {

// R,G,B,A bytes to B,G,R,A or A,R,G,B in place, a word at a time.
void reorderFromRgba(Bitmap& bitmap, PixelLayout order, int width, int height) {
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bitmap.scanLine(y);
        for (int x = 0; x < width; ++x) {
            std::uint32_t v;
            std::memcpy(&v, row + 4 * x, 4);
            // Little-endian example: bytes R,G,B,A load as v = A<<24 | B<<16 | G<<8 | R. For BGRA
            // the mask keeps G and A, R moves to bits 16–23 and B to bits 0–7, storing B,G,R,A.
            // Any other order rotates left by 8, storing A,R,G,B.
            if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
                // v holds R in the low byte and A in the high byte.
                v = order == PixelLayout::BGRA ? (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16)
                                               : (v << 8) | (v >> 24);
            } else {
                // Big-endian, v = R<<24 | G<<16 | B<<8 | A: the mask keeps G and A, R moves to
                // bits 8–15 and B to bits 24–31, storing B,G,R,A; the right rotation by 8 stores
                // A,R,G,B.
                v = order == PixelLayout::BGRA ? (v & 0x00FF00FFu) | ((v >> 16) & 0xFF00u) | ((v & 0xFF00u) << 16)
                                               : (v >> 8) | (v << 24);
            }
            std::memcpy(row + 4 * x, &v, 4);
        }
    }
}

} // namespace

QMatrix4x4 pictureProjection(QSizeF size) {
    // For a 100×50 size, y = 0 maps to clip −1 and y = 50 to clip +1.
    QMatrix4x4 matrix;
    // y = 0 maps to the framebuffer's row 0, which holds the top of the picture.
    matrix.ortho(0.0f, float(size.width()), 0.0f, float(size.height()), -1.0f, 1.0f);
    return matrix;
}

QMatrix4x4 windowProjection(const QRectF& area) {
    QMatrix4x4 matrix;
    // Bottom and top are swapped relative to pictureProjection: area.top() maps to clip +1, the
    // top of the window, so y still grows down the screen.
    matrix.ortho(float(area.left()), float(area.right()), float(area.bottom()), float(area.top()), -100.0f, 100.0f);
    return matrix;
}

Framebuffer::Framebuffer(GLObject framebuffer, Texture texture)
    : m_framebuffer(std::move(framebuffer)), m_texture(std::move(texture)) {}

Framebuffer Framebuffer::create(QSize size, TextureTarget target, Error* error) {
    return create(size, TextureFormat::Rgba8, target, error);
}

Framebuffer Framebuffer::create(QSize size, TextureFormat format, TextureTarget target, Error* error) {
    Texture texture = Texture::create(size, format, target, error);
    if (texture.isNull()) {
        return {};
    }
    // Called before the framebuffer calls, so that errors left by earlier calls are taken up here
    // rather than reported with the attachment below.
    reportError("before creating a framebuffer");
    GLint previous = 0;
    // The caller's binding is restored right after the status check, so creating a target leaves
    // the caller's draw and read targets as they were.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    GLObject framebuffer(ObjectKind::Framebuffer, name);
    glBindFramebuffer(GL_FRAMEBUFFER, name);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, texture.glTarget(), texture.id(), 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        setGLError(error, IncompleteFramebufferError,
                   QStringLiteral("a %1×%2 framebuffer is incomplete (status 0x%3)")
                       .arg(size.width())
                       .arg(size.height())
                       .arg(status, 0, 16));
        return {};
    }
    if (const GLenum code = reportError("glFramebufferTexture2D")) {
        setGLError(error, int(code), QStringLiteral("OpenGL refuses the framebuffer (%1)").arg(errorName(code)));
        return {};
    }
    // Set only once the framebuffer is complete and accepted.
    texture.m_renderTarget = true;
    texture.m_contentsDefined = true;
    return Framebuffer(std::move(framebuffer), std::move(texture));
}

void Framebuffer::bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, id());
    glViewport(0, 0, size().width(), size().height());
}

void Framebuffer::clear(float red, float green, float blue, float alpha) {
    if (isNull()) {
        return;
    }
    Binding binding(*this);
    // Scissor test off and all channels writable, so the clear reaches every pixel. Both stay set
    // after return, because Binding restores only the framebuffers and the viewport.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(red, green, blue, alpha);
    glClear(GL_COLOR_BUFFER_BIT);
}

Framebuffer::Binding::Binding(const Framebuffer& framebuffer) {
    // Draw and read bindings are saved separately because bind() sets both at once.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_previousDraw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_previousRead);
    glGetIntegerv(GL_VIEWPORT, m_previousViewport);
    framebuffer.bind();
}

Framebuffer::Binding::~Binding() {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(m_previousDraw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(m_previousRead));
    glViewport(m_previousViewport[0], m_previousViewport[1], m_previousViewport[2], m_previousViewport[3]);
}

bool Framebuffer::readInto(Bitmap& bitmap, QRect area, Error* error) const {
    if (isNull()) {
        return setGLError(error, BadArgumentError, QStringLiteral("read from a null framebuffer"));
    }
    if (!hasCurrentContext()) {
        return setGLError(error, NoContextError, QStringLiteral("no OpenGL context is current"));
    }
    if (area.isNull()) {
        area = QRect(QPoint(0, 0), size());
    }
    // Example: on a 200×100 target, the area (150, 0, 100, 10) is refused because it runs past x =
    // 200. A bitmap smaller than the area is refused as well.
    if (!QRect(QPoint(0, 0), size()).contains(area) || area.isEmpty() || bitmap.isNull()
        || bitmap.width() < area.width() || bitmap.height() < area.height()) {
        return setGLError(error, BadArgumentError,
                          QStringLiteral("cannot read %1×%2 at (%3, %4) of a %5×%6 framebuffer into a %7×%8 bitmap")
                              .arg(area.width())
                              .arg(area.height())
                              .arg(area.x())
                              .arg(area.y())
                              .arg(size().width())
                              .arg(size().height())
                              .arg(bitmap.width())
                              .arg(bitmap.height()));
    }
    const PixelLayout wanted = bitmap.layout();
    // Read in the contents' alpha convention, then convert in place when the caller wants the
    // other one. A,R,G,B is read as R,G,B,A and rotated here: drivers that store R,G,B,A (Mesa)
    // pack the A,R,G,B word format pixel by pixel, slower than the rotation.
    const PixelLayout order =
        imaging::withPremultiplied(wanted, false) == PixelLayout::ARGB ? PixelLayout::RGBA : wanted;
    // Example: premultiplied ARGB wanted over straight contents gives order RGBA and a straight
    // RGBA read. The alpha conventions then differ, so the pixels are converted below rather than
    // only reordered.
    const PixelLayout read = imaging::withPremultiplied(order, contentsPremultiplied());
    const PixelTransfer transfer = pixelTransfer(read);
    reportError("before a framebuffer read");
    Binding binding(*this);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Example: 1024-byte rows give a pack row length of 256 pixels, so one read skips each row's
    // padding. Rows that are not a multiple of 4 bytes are read one by one into their own scan
    // lines.
    const bool wholeRows = bitmap.rowBytes() % 4 == 0;
    if (wholeRows) {
        glPixelStorei(GL_PACK_ROW_LENGTH, bitmap.rowBytes() / 4);
        // Framebuffer row area.y() lands in the bitmap's first row, so the top of the picture
        // comes first.
        glReadPixels(area.x(), area.y(), area.width(), area.height(), transfer.format, transfer.type, bitmap.data());
    } else {
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        for (int row = 0; row < area.height(); ++row) {
            glReadPixels(area.x(), area.y() + row, area.width(), 1, transfer.format, transfer.type,
                         bitmap.scanLine(row));
        }
    }
    // Pack row length and alignment go back to the GL defaults of 0 and 4.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    if (const GLenum code = reportError("glReadPixels")) {
        return setGLError(error, int(code), QStringLiteral("OpenGL refuses the read (%1)").arg(errorName(code)));
    }
    // With the order chosen above, the same alpha convention means only the byte order differs: an
    // A,R,G,B layout that was read as R,G,B,A.
    if (read != wanted) {
        if (imaging::isPremultiplied(read) == imaging::isPremultiplied(wanted)) {
            reorderFromRgba(bitmap, imaging::withPremultiplied(wanted, false), area.width(), area.height());
        } else {
            imaging::convertPixels(bitmap.data(), bitmap.rowBytes(), read, bitmap.data(), bitmap.rowBytes(), wanted,
                                   area.width(), area.height());
        }
    }
    return true;
}

Bitmap Framebuffer::read(PixelLayout layout, QRect area, Error* error) const {
    // A null area reads the whole target. Either way the bitmap is made exactly the size of what
    // is read, and readInto overwrites all of it.
    const QSize wanted = area.isNull() ? size() : area.size();
    if (isNull() || wanted.isEmpty()) {
        setGLError(error, BadArgumentError, QStringLiteral("read from a null framebuffer or an empty area"));
        return {};
    }
    Bitmap bitmap(wanted.width(), wanted.height(), layout, Bitmap::Contents::Uninitialised);
    if (!readInto(bitmap, area, error)) {
        return {};
    }
    return bitmap;
}

} // namespace platform::gl
