/*
 * Holds the state every drawable picture shares: sizes under one mutex so other threads can
 * publish them, chroma key settings under another, and an observer list that subclasses drive
 * through notifyTextureObservers() or, from other threads, notifyTextureObserversOnMainThread().
 * Setters of drawing parameters notify the observers directly. Chroma and effect setters instead
 * rebuild the key table and call the virtual updateTexture(). Lifetime is published through a
 * shared pointer to this object, whose weak copies let queued work detect destruction.
 */
#include "DXTexture.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <array>
#include <cmath>

namespace {

// The default key colour: (40, 90, 30) of 255.
constexpr imaging::Color kDefaultKey{40.0f / 255.0f, 90.0f / 255.0f, 30.0f / 255.0f, 1.0f};

} // namespace

DXTexture::DXTexture(const QString& name) : m_textureName(name), m_alive(std::make_shared<DXTexture*>(this)) {
    // m_chromaColor is still empty here, so the table is built. The updateTexture() this triggers
    // resolves to this class's empty version, because the subclass part is not yet constructed.
    setChromaKeyColor(kDefaultKey);
}

// Resetting m_alive lets weak copies from aliveToken() and from queued notifications see the
// texture as gone.
DXTexture::~DXTexture() { m_alive.reset(); }

QSizeF DXTexture::requestedSize() const {
    // The virtual isTextureOk() runs before m_sizeLock is taken, so a subclass check never runs
    // under the lock. While the texture is not ok, the stored size is hidden.
    const bool ok = isTextureOk();
    std::lock_guard lock(m_sizeLock);
    return ok ? m_requestedSize : QSizeF();
}

QSizeF DXTexture::textureSize() const {
    const bool ok = isTextureOk();
    std::lock_guard lock(m_sizeLock);
    return ok ? m_textureSize : QSizeF();
}

QSizeF DXTexture::textureUsedSize() const {
    const bool ok = isTextureOk();
    std::lock_guard lock(m_sizeLock);
    return ok ? m_usedSize : QSizeF();
}

// Unlike the other sizes, the source size is returned whether or not the texture is ok.
QSizeF DXTexture::sourceSize() const {
    std::lock_guard lock(m_sizeLock);
    return m_sourceSize;
}

void DXTexture::setSourceSize(QSizeF size) {
    std::lock_guard lock(m_sizeLock);
    m_sourceSize = size;
}

float DXTexture::textureScale() const {
    const bool ok = isTextureOk();
    std::lock_guard lock(m_sizeLock);
    return ok ? m_textureScale : 1.0f;
}
QRectF DXTexture::textureRect() const { return QRectF(QPointF(0, 0), textureSize()); }
QRectF DXTexture::textureUsedRect() const { return QRectF(QPointF(0, 0), textureUsedSize()); }

void DXTexture::setSizes(QSizeF requested, QSizeF storage, QSizeF used) {
    std::lock_guard lock(m_sizeLock);
    m_requestedSize = requested;
    m_textureSize = storage;
    m_usedSize = used;
    // Only widths are compared: requested 1920 and used 960 give 0.5. A requested width of zero or
    // less leaves the scale at 1 instead of dividing by zero.
    m_textureScale = requested.width() > 0 ? float(used.width() / requested.width()) : 1.0f;
}

void DXTexture::setAlphaValue(float alpha) {
    // Exact float comparison: only an identical value skips the notification.
    if (m_alphaValue == alpha)
        return;
    m_alphaValue = alpha;
    notifyTextureObservers();
}

void DXTexture::setIsTextureVisible(bool visible) {
    if (m_isTextureVisible == visible)
        return;
    m_isTextureVisible = visible;
    notifyTextureObservers();
}

void DXTexture::setTexturePixelAspectRatio(double ratio) {
    // There is no equality check, so every call notifies, even with an unchanged ratio.
    m_pixelAspectRatio = ratio;
    notifyTextureObservers();
}

void DXTexture::addTextureObserver(QObject* observer, std::function<void()> update, std::function<void()> invalidate) {
    // Null callbacks and duplicate registrations are ignored without the delegate hearing of them.
    if (!observer || !update || !invalidate || hasObserver(observer))
        return;
    if (m_delegate)
        m_delegate->textureWillAddObserver(this, observer);
    // The QPointer turns null when the observer is destroyed, while the raw identity keeps
    // matching in hasObserver() and removeTextureObserver().
    m_observers.push_back(Entry{observer, observer, std::move(update), std::move(invalidate)});
    if (m_delegate)
        m_delegate->textureDidAddObserver(this, observer);
}

void DXTexture::addTextureObserver(QObject* observer) {
    // The callbacks capture a QPointer rather than the raw pointer, so one run after the observer
    // is destroyed does nothing. DirectConnection calls the named slot synchronously on the
    // calling thread.
    QPointer<QObject> guard(observer);
    addTextureObserver(
        observer,
        [guard] {
            if (guard)
                QMetaObject::invokeMethod(guard, "textureDidChange", Qt::DirectConnection);
        },
        [guard] {
            if (guard)
                QMetaObject::invokeMethod(guard, "textureDidInvalidate", Qt::DirectConnection);
        });
}

void DXTexture::removeTextureObserver(QObject* observer) {
    // Stops at the first match; registration refuses duplicates, so there is at most one.
    for (auto it = m_observers.begin(); it != m_observers.end(); ++it) {
        if (it->identity != observer)
            continue;
        if (m_delegate)
            m_delegate->textureWillRemoveObserver(this, observer);
        m_observers.erase(it);
        if (m_delegate)
            m_delegate->textureDidRemoveObserver(this, observer);
        return;
    }
}

int DXTexture::observerCount() const { return int(m_observers.size()); }

bool DXTexture::hasObserver(const QObject* observer) const {
    for (const Entry& entry : m_observers) {
        if (entry.identity == observer)
            return true;
    }
    return false;
}

void DXTexture::notifyTextureObservers() {
    // While the texture is not ok, no observer is told, registered or not.
    if (!isTextureOk())
        return;
    // A copy: an observer may register or unregister while it is told.
    std::vector<std::function<void()>> updates;
    for (const Entry& entry : m_observers) {
        // Entries whose QObject was destroyed stay in the list but are skipped.
        if (entry.observer)
            updates.push_back(entry.update);
    }
    for (const auto& update : updates)
        update();
}

void DXTexture::notifyTextureObserversOnMainThread() {
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no main thread to queue to, so nothing is sent.
    if (!app)
        return;
    // exchange() returns the previous flag. If it was already true, a queued call has not yet run
    // and will notify anyway.
    if (m_notificationPending->exchange(true))
        return;
    // The lambda captures only a weak reference and its own share of the flag, so it neither keeps
    // the texture alive nor reads freed memory after destruction.
    std::weak_ptr<DXTexture*> alive = m_alive;
    // Queued onto the application object, it runs on that object's thread after this call returns.
    QMetaObject::invokeMethod(
        app,
        [alive, pending = m_notificationPending] {
            // Cleared first: a frame arriving while the observers draw asks again.
            pending->store(false);
            if (std::shared_ptr<DXTexture*> texture = alive.lock())
                (*texture)->notifyTextureObservers();
        },
        Qt::QueuedConnection);
}

std::optional<imaging::Color> DXTexture::chromaKeyColor() const {
    std::lock_guard lock(m_chromaLock);
    return m_chromaColor;
}

void DXTexture::setChromaKeyColor(std::optional<imaging::Color> color) {
    {
        std::lock_guard lock(m_chromaLock);
        if (m_chromaColor == color)
            return;
        m_chromaColor = color;
    }
    // Clearing the colour keeps the old table and does not update the texture.
    if (!color)
        return;
    calculateChromaKeyColorTable();
    updateTexture();
}

void DXTexture::setChromaKeyingRange(int range) {
    if (m_chromaRange == range)
        return;
    m_chromaRange = range;
    calculateChromaKeyColorTable();
    updateTexture();
}

void DXTexture::setChromaKeyingFeather(int feather) {
    if (m_chromaFeather == feather)
        return;
    m_chromaFeather = feather;
    calculateChromaKeyColorTable();
    updateTexture();
}

void DXTexture::calculateChromaKeyColorTable() {
    std::lock_guard lock(m_chromaLock);
    if (m_chromaColor)
        m_table.build(*m_chromaColor, m_chromaRange, m_chromaFeather);
}

void DXTexture::setDoChromaKeying(bool on) {
    if (m_doChromaKeying == on)
        return;
    // Turning keying on without a key colour stores false. A later request to turn it on then
    // passes the equality check and tries again.
    m_doChromaKeying = on && chromaKeyColor().has_value();
    updateTexture();
}

void DXTexture::setDoTiltShift(bool on) {
    if (m_doTiltShift == on)
        return;
    m_doTiltShift = on;
    updateTexture();
}

void DXTexture::setDoEdgeDetect(bool on) {
    if (m_doEdgeDetect == on)
        return;
    m_doEdgeDetect = on;
    updateTexture();
}

void DXTexture::setDoInvert(bool on) {
    if (m_doInvert == on)
        return;
    m_doInvert = on;
    updateTexture();
}

void DXTexture::updateFilterNeedsARGBPixelType() {
    // Derived from the keying and invert switches only; the delegate is told only when the result
    // flips.
    const bool needs = m_doChromaKeying || m_doInvert;
    if (needs == m_filterNeedsARGB)
        return;
    m_filterNeedsARGB = needs;
    if (m_delegate)
        m_delegate->textureDidChangeChromaKeyFilter(this, needs);
}

void DXTexture::releaseDXTexture() {
    // Subclasses mark themselves not ok first; the observers hear of it even so.
    for (const Entry& entry : std::vector<Entry>(m_observers.begin(), m_observers.end())) {
        if (entry.observer)
            entry.update();
    }
}

bool DXTexture::wouldDraw(const DXTextureDrawing& drawing) const {
    // overrideAlpha is a reason to draw even when the texture is hidden; a texture that is not ok
    // never draws.
    return isTextureOk() && (drawing.overrideIsVisible || isTextureVisible() || drawing.overrideAlpha);
}

QRectF DXTexture::rotateRect(const QRectF& rect, int orientation) {
    const imaging::SignedRect r = imaging::rotateRect({rect.x(), rect.y(), rect.width(), rect.height()}, orientation);
    return QRectF(r.x, r.y, r.width, r.height);
}

std::optional<imaging::Color> DXTexture::bestKeyColorOf(const std::uint8_t* pixels, int rowBytes, int width, int height,
                                                        bool argb) {
    // Each channel is cut into four levels (value / 64), giving 64 bins. Each bin keeps a pixel
    // count and channel sums, so the winning bin's mean colour can be returned.
    std::array<long long, 64> count{};
    std::array<std::array<long long, 3>, 64> sum{};
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels + std::ptrdiff_t(y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = row + 4 * x;
            // With argb, bytes 0 to 3 are A,R,G,B; otherwise they are B,G,R,A, so red is byte 2
            // and blue byte 0.
            const int r = argb ? p[1] : p[2];
            const int g = argb ? p[2] : p[1];
            const int b = argb ? p[3] : p[0];
            // The bin is blue level × 16 + green level × 4 + red level: r 40, g 90, b 30 give
            // levels 0, 1, 0 and bin 4.
            const int bin = (b / 64) * 16 + (g / 64) * 4 + r / 64;
            ++count[size_t(bin)];
            sum[size_t(bin)][0] += r;
            sum[size_t(bin)][1] += g;
            sum[size_t(bin)][2] += b;
        }
    }
    int best = 0;
    // Strict greater-than means a tie keeps the lower bin index.
    for (int bin = 1; bin < 64; ++bin) {
        if (count[size_t(bin)] > count[size_t(best)])
            best = bin;
    }
    const long long n = count[size_t(best)];
    // The count is zero only when width or height is zero, so no pixel was counted.
    if (n == 0)
        return std::nullopt;
    return imaging::Color{float(double(sum[size_t(best)][0]) / double(n) / 255.0),
                          float(double(sum[size_t(best)][1]) / double(n) / 255.0),
                          float(double(sum[size_t(best)][2]) / double(n) / 255.0), 1.0f};
}
