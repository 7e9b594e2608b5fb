/*
 * Turns an image recipe and a region into a texture of the current context and draws it.
 * textureFor() is the one entry point: it returns the kept texture when the recipe and region
 * match the last success. Otherwise it hands the work to the path fixed by the constructor's
 * evaluator: the processor path renders into a bitmap and uploads it into m_texture, and the GLSL
 * path renders into m_framebuffer. drawImage() only adds a quad draw on top of textureFor().
 */
#include "FWTImageContext.h"

#include "FWTOpenGLContext.h"

#include "GLEvaluator.h"
#include "QuadRenderer.h"

#include <QtDebug>

using platform::gl::Framebuffer;
using platform::gl::Texture;

FWTImageContext::Evaluator FWTImageContext::preferredEvaluator(const QString& rendererName) {
    return FWTOpenGLContext::isSoftwareRenderer(rendererName) ? Evaluator::Cpu : Evaluator::Gl;
}

FWTImageContext::FWTImageContext(Evaluator evaluator) : m_evaluator(evaluator) {}

FWTImageContext::~FWTImageContext() = default;

const Texture* FWTImageContext::textureFor(const imaging::Image& image, const imaging::IntRect& region) {
    if (image.isNull() || region.isEmpty())
        return nullptr;
    // On a hit, the texture of the evaluator in use is returned; each path keeps its result in its
    // own object.
    if (m_cachedImage.isSameRecipe(image) && m_cachedRegion == region)
        return m_evaluator == Evaluator::Cpu ? &m_texture : &m_framebuffer.texture();
    const Texture* texture = m_evaluator == Evaluator::Cpu ? evaluateOnCpu(image, region) : evaluateOnGl(image, region);
    if (texture) {
        m_cachedImage = image;
        m_cachedRegion = region;
        ++m_evaluations;
    } else {
        // Forgetting the recipe after a failure means the next call evaluates again instead of
        // serving the kept texture.
        m_cachedImage = imaging::Image();
    }
    return texture;
}

const Texture* FWTImageContext::evaluateOnCpu(const imaging::Image& image, const imaging::IntRect& region) {
    if (m_bitmap.width() != region.width || m_bitmap.height() != region.height)
        m_bitmap = imaging::Bitmap(region.width, region.height, imaging::PixelLayout::BGRA,
                                   imaging::Bitmap::Contents::Uninitialised);
    // Cleared to transparent before each render so any pixels the render does not write show
    // nothing rather than the previous frame.
    m_bitmap.fill({0, 0, 0, 0});
    if (!m_cpu.render(image, region, m_bitmap))
        return nullptr;
    const QSize size(region.width, region.height);
    if (m_texture.isNull() || m_texture.size() != size)
        m_texture = Texture::create(size);
    if (m_texture.isNull() || !m_texture.upload(m_bitmap))
        return nullptr;
    return &m_texture;
}

const Texture* FWTImageContext::evaluateOnGl(const imaging::Image& image, const imaging::IntRect& region) {
    // The GLSL evaluator is made on first use, so only contexts that take this path build one.
    if (!m_gl)
        m_gl = std::make_unique<imaging::GLEvaluator>();
    const QSize size(region.width, region.height);
    if (m_framebuffer.isNull() || m_framebuffer.size() != size)
        m_framebuffer = Framebuffer::create(size);
    if (m_framebuffer.isNull())
        return nullptr;
    platform::Error error;
    if (!m_gl->render(image, region, m_framebuffer, false, &error)) {
        qWarning("FWTImageContext: the GLSL evaluator refused a picture: %s", qPrintable(error.localizedDescription()));
        return nullptr;
    }
    return &m_framebuffer.texture();
}

bool FWTImageContext::drawImage(platform::gl::QuadRenderer& renderer, const imaging::Image& image,
                                const imaging::IntRect& region, const QRectF& destination,
                                const platform::gl::QuadPaint& paint) {
    const Texture* texture = textureFor(image, region);
    if (!texture)
        return false;
    // The source rectangle is the whole texture in its own pixels (region width × height), so the
    // region is stretched to fill the destination.
    renderer.drawTexture(*texture, platform::gl::Quad::fromRect(destination), QRectF(0, 0, region.width, region.height),
                         paint);
    return true;
}
