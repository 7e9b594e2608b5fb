/*
 * Keeps idle float framebuffers for reuse. acquire searches the idle list newest first for an
 * exact size and format match, and only then creates a rectangle-texture framebuffer. release
 * appends to the list and then drops the oldest entries until the estimated idle bytes fit the
 * limit.
 */
#include "GLFramebufferPool.h"

namespace imaging {

using platform::gl::Framebuffer;
using platform::gl::TextureFormat;

std::size_t GLFramebufferPool::bytesOf(const Framebuffer& framebuffer) {
    const std::size_t texels = std::size_t(framebuffer.size().width()) * std::size_t(framebuffer.size().height());
    switch (framebuffer.texture().format()) {
    case TextureFormat::Rgba32F:
        return texels * 16;
    case TextureFormat::Rgba16F:
    case TextureFormat::Rg32F:
        return texels * 8;
    case TextureFormat::Rgba8:
    case TextureFormat::R32F:
        break;
    }
    return texels * 4;
}

Framebuffer GLFramebufferPool::acquire(QSize size, TextureFormat format, platform::Error* error) {
    for (auto it = m_idle.rbegin(); it != m_idle.rend(); ++it) {
        if (it->size() == size && it->texture().format() == format) {
            Framebuffer found = std::move(*it);
            // std::next(it).base() is the forward iterator of the element the reverse iterator
            // points at.
            m_idle.erase(std::next(it).base());
            return found;
        }
    }
    return Framebuffer::create(size, format, platform::gl::TextureTarget::Rectangle, error);
}

void GLFramebufferPool::release(Framebuffer framebuffer) {
    if (framebuffer.isNull()) {
        return;
    }
    m_idle.push_back(std::move(framebuffer));
    std::size_t total = 0;
    for (const Framebuffer& f : m_idle) {
        total += bytesOf(f);
    }
    // The framebuffer just released is at the back, so it is dropped last; with a limit below its
    // own size even it goes.
    while (total > m_maxIdleBytes && !m_idle.empty()) {
        total -= bytesOf(m_idle.front());
        m_idle.erase(m_idle.begin());
    }
}

} // namespace imaging
