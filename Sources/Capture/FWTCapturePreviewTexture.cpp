/*
 * Keeps the frames a source hands in from any thread under one mutex and publishes them to the
 * main thread in coalesced bursts. setVideoFrame and setPlainVideoFrame only overwrite the pending
 * pictures, and updateTexture queues at most one publish. publish copies the pending pictures to
 * the published ones and notifies the observers, which sit in a plain vector used from the main
 * thread. A process-wide factory slot lets create() hand out another kind of texture.
 */
#include "FWTCapturePreviewTexture.h"

#include "Dispatch.h"

#include <algorithm>

FWTPreviewTextureObserver::~FWTPreviewTextureObserver() = default;

namespace {
// A function-local static, so the slot is built on first use whatever the order of static
// initialisation; it stays empty until setFactory installs one.
FWTCapturePreviewTexture::Factory& factorySlot() {
    static FWTCapturePreviewTexture::Factory factory;
    return factory;
}
} // namespace

FWTCapturePreviewTexture::FWTCapturePreviewTexture(const QString& name, QObject* parent)
    : QObject(parent), m_name(name) {}

FWTCapturePreviewTexture::~FWTCapturePreviewTexture() = default;

std::unique_ptr<FWTCapturePreviewTexture> FWTCapturePreviewTexture::create(const QString& name) {
    // With a factory set, its result is returned as it is, even when that is null; without one,
    // this processor-memory kind is made.
    if (factorySlot())
        return factorySlot()(name);
    return std::make_unique<FWTCapturePreviewTexture>(name);
}

void FWTCapturePreviewTexture::setFactory(Factory factory) { factorySlot() = std::move(factory); }

void FWTCapturePreviewTexture::setVideoFrame(const imaging::Image& image) {
    std::lock_guard lock(m_mutex);
    m_pendingVideo = image;
}

void FWTCapturePreviewTexture::setPlainVideoFrame(const imaging::Image& image) {
    std::lock_guard lock(m_mutex);
    m_pendingPlain = image;
}

void FWTCapturePreviewTexture::updateTexture() {
    {
        std::lock_guard lock(m_mutex);
        if (m_updatePending)
            return; // the queued publication will take the newest frame
        // Set under the lock, so a caller on another thread sees it and returns at once. Only
        // publish clears it.
        m_updatePending = true;
    }
    // On the main thread the publication runs within the call; from any other thread it is posted
    // with this object as context.
    if (platform::isMainThread()) {
        publish();
        return;
    }
    platform::dispatchMain(this, [this] { publish(); });
}

void FWTCapturePreviewTexture::publish() {
    {
        std::lock_guard lock(m_mutex);
        // Cleared in the same locked step as the copy. A frame set after this point finds no
        // publication pending and queues a new one, so no frame is left behind the copy.
        m_updatePending = false;
        m_video = m_pendingVideo;
        m_plain = m_pendingPlain;
    }
    // Written outside the lock because only publish changes it, and publish runs on the main
    // thread.
    ++m_published;
    notifyObservers();
}

void FWTCapturePreviewTexture::setTexturePixelAspectRatio(double ratio) {
    {
        std::lock_guard lock(m_mutex);
        m_pixelAspectRatio = ratio;
    }
    // Off the main thread the ratio is only stored; observers hear of it with the next
    // publication, which calls notifyObservers.
    if (platform::isMainThread())
        notifyObservers();
}

imaging::Image FWTCapturePreviewTexture::videoFrame() const {
    std::lock_guard lock(m_mutex);
    return m_video;
}

imaging::Image FWTCapturePreviewTexture::plainVideoFrame() const {
    std::lock_guard lock(m_mutex);
    return m_plain;
}

double FWTCapturePreviewTexture::texturePixelAspectRatio() const {
    std::lock_guard lock(m_mutex);
    return m_pixelAspectRatio;
}

void FWTCapturePreviewTexture::addObserver(FWTPreviewTextureObserver* observer) {
    // Null and duplicate observers are ignored, so each observer is told at most once per
    // notification.
    if (observer && !hasObserver(observer))
        m_observers.push_back(observer);
}

void FWTCapturePreviewTexture::removeObserver(FWTPreviewTextureObserver* observer) {
    std::erase(m_observers, observer);
}

bool FWTCapturePreviewTexture::hasObserver(FWTPreviewTextureObserver* observer) const {
    return std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end();
}

void FWTCapturePreviewTexture::notifyObservers() {
    const auto observers = m_observers; // an observer may remove itself
    for (FWTPreviewTextureObserver* observer : observers) {
        // Checked again at each step: an observer that an earlier one removed during this round is
        // skipped instead of being called.
        if (hasObserver(observer))
            observer->textureDidChange(this);
    }
}
