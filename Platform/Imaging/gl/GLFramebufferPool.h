#pragma once

#include "Framebuffer.h"

#include <QSize>

#include <cstddef>
#include <vector>

namespace imaging {

// Float framebuffers kept between renders: a frame's intermediates are the same sizes as the
// last frame's, and a new texture of a few megabytes costs far more to touch the first time
// than a reused one. Belongs to one context (framebuffer objects are not shared).
class GLFramebufferPool {
public:
    explicit GLFramebufferPool(std::size_t maxIdleBytes = std::size_t(512) << 20) : m_maxIdleBytes(maxIdleBytes) {}

    // A framebuffer of exactly this size and format: an idle one, or a new one (null, with the
    // reason, when OpenGL refuses it).
    platform::gl::Framebuffer acquire(QSize size, platform::gl::TextureFormat format, platform::Error* error = nullptr);
    // Back to the pool for the next acquire; the oldest idle ones are dropped beyond the limit.
    void release(platform::gl::Framebuffer framebuffer);
    void clear() { m_idle.clear(); }

    std::size_t idleCount() const { return m_idle.size(); }

private:
    static std::size_t bytesOf(const platform::gl::Framebuffer& framebuffer);

    std::size_t m_maxIdleBytes;
    std::vector<platform::gl::Framebuffer> m_idle; // oldest first
};

} // namespace imaging
