#pragma once
// The base of every picture an OpenGL view of the system draws: the movie's frame, its
// background and foreground composites and the tracks' shadow movies (DXGWorldTexture), the
// live preview of a capture source (DXPreviewTexture). It holds what they share: a name, the
// requested, allocated and used sizes with the scale between them, the drawing alpha (−1: an
// opaque copy) and visibility, the pixel aspect ratio, the chroma key with its colour table,
// the effect switches, and a registry of observers that are told when the picture changes.
// Views never poll a texture: they register and redraw when told.
//
// Not a QObject itself (the movie textures are already the model's observable objects); an
// observer is a QObject held weakly, so an observer that goes away is simply no longer told.
// Observers are told on the main thread: subclasses that change their picture elsewhere go
// through notifyTextureObserversOnMainThread().
#include "ChromaKeyTable.h"
#include "Color.h"
#include "Orientation.h"

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class DXTexture;
class FWTOpenGLContext;

// What the owner of a texture (a capture source for its live preview) hears of it. Every
// operation is optional.
class DXTextureDelegate {
public:
    virtual ~DXTextureDelegate() = default;
    virtual void textureWillAddObserver(DXTexture*, QObject*) {}
    virtual void textureDidAddObserver(DXTexture*, QObject*) {}
    virtual void textureWillRemoveObserver(DXTexture*, QObject*) {}
    virtual void textureDidRemoveObserver(DXTexture*, QObject*) {}
    virtual void textureDidChangeChromaKeyFilter(DXTexture*, bool /*needsARGBPixelType*/) {}
};

// Everything one drawing of a texture needs besides the rectangles.
struct DXTextureDrawing {
    bool overrideAlpha = false;
    float alpha = 1.0f;
    bool overrideIsVisible = false;
    bool linearInterpolation = true;
    bool unprocessed = false;
    bool useProcessedVideoFrame = true;
};

class DXTexture {
public:
    virtual ~DXTexture();
    DXTexture(const DXTexture&) = delete;
    DXTexture& operator=(const DXTexture&) = delete;

    QString textureName() const { return m_textureName; }
    void setTextureName(const QString& name) { m_textureName = name; }

    // --- state; sizes are zero, the scale 1 and the rectangles empty while not ok ---
    virtual bool isTextureOk() const = 0;
    QSizeF requestedSize() const;
    QSizeF textureSize() const;
    QSizeF textureUsedSize() const;
    QSizeF sourceSize() const;
    void setSourceSize(QSizeF size);
    float textureScale() const;
    QRectF textureRect() const;
    QRectF textureUsedRect() const;

    // --- drawing parameters (the movie textures keep alpha and ratio in the model) ---
    virtual float alphaValue() const { return m_alphaValue; }
    // Stores and tells the observers when changed.
    virtual void setAlphaValue(float alpha);
    float alphaValue100() const { return alphaValue() * 100.0f; }
    void setAlphaValue100(float percent) { setAlphaValue(percent / 100.0f); }
    bool isTextureVisible() const { return m_isTextureVisible; }
    void setIsTextureVisible(bool visible);
    virtual double texturePixelAspectRatio() const { return m_pixelAspectRatio; }
    // Stores and always tells the observers.
    virtual void setTexturePixelAspectRatio(double ratio);

    // --- observers ---
    // Both callbacks are required; an observer already registered is not added again.
    void addTextureObserver(QObject* observer, std::function<void()> update, std::function<void()> invalidate);
    // With the observer's slots textureDidChange() and textureDidInvalidate().
    void addTextureObserver(QObject* observer);
    void removeTextureObserver(QObject* observer);
    int observerCount() const;
    bool hasObserver(const QObject* observer) const;
    // Tells every observer (in registration order, on this thread) while the texture is ok.
    void notifyTextureObservers();
    // The same, sent to the main thread without waiting (safe from any thread; nothing happens
    // when the texture is gone by then). At most one is pending: a busy main thread tells the
    // observers once for a run of new frames instead of once per frame.
    void notifyTextureObserversOnMainThread();
    bool isNotificationPending() const { return m_notificationPending->load(); }
    DXTextureDelegate* textureDelegate() const { return m_delegate; }
    void setTextureDelegate(DXTextureDelegate* delegate) { m_delegate = delegate; }

    // --- chroma key and effects ---
    std::optional<imaging::Color> chromaKeyColor() const;
    // A colour rebuilds the table and updates the texture; none only forgets the colour.
    void setChromaKeyColor(std::optional<imaging::Color> color);
    int chromaKeyingRange() const { return m_chromaRange; }
    void setChromaKeyingRange(int range);
    int chromaKeyingFeather() const { return m_chromaFeather; }
    void setChromaKeyingFeather(int feather);
    bool doChromaKeying() const { return m_doChromaKeying; }
    // Stays off while no key colour is set; updates the texture on a change.
    virtual void setDoChromaKeying(bool on);
    bool doTiltShift() const { return m_doTiltShift; }
    void setDoTiltShift(bool on);
    bool doEdgeDetect() const { return m_doEdgeDetect; }
    virtual void setDoEdgeDetect(bool on);
    bool doInvert() const { return m_doInvert; }
    virtual void setDoInvert(bool on);
    bool filterNeedsARGBPixelType() const { return m_filterNeedsARGB; }
    void updateFilterNeedsARGBPixelType();
    // The processor-side key table (built for the current key; read under chromaKeyLock()).
    const imaging::ChromaKeyTable& chromaKeyTable() const { return m_table; }
    std::mutex& chromaKeyLock() const { return m_chromaLock; }

    // --- pictures ---
    virtual void updateTexture() {}
    virtual void clearTexture() {}
    virtual void clearTextureNoUpdate() {}
    // Marks the texture not ok, tells the observers, frees the filter buffers.
    virtual void releaseDXTexture();
    // The colour of the picture at a pixel (rows from the top), none outside it.
    virtual std::optional<imaging::Color> colorAtPixel(QPointF) const { return std::nullopt; }
    virtual std::optional<imaging::Color> calculateBestChromaKeyColor() const { return std::nullopt; }
    // Draws the source rectangle (pixels of the picture, rows from the top) into the
    // destination (drawing coordinates of the current framebuffer, y down).
    virtual void drawTextureInRect(const QRectF& destination, const QRectF& source, const DXTextureDrawing& drawing,
                                   FWTOpenGLContext& context) = 0;

    // Whether a drawing with these arguments shows anything at all.
    bool wouldDraw(const DXTextureDrawing& drawing) const;

    // Expires when the texture is destroyed (for work queued to the main thread, and for
    // observers that must not outlive it in their bookkeeping).
    std::weak_ptr<DXTexture*> aliveToken() const { return m_alive; }

    // Orientation codes: 0 none, 1 mirrored left to right, 2 upside down, 3 both.
    static QRectF rotateRect(const QRectF& rect, int orientation);

protected:
    explicit DXTexture(const QString& name);
    void setSizes(QSizeF requested, QSizeF storage, QSizeF used);
    void calculateChromaKeyColorTable();
    // The 64-bin histogram choice of a key colour over B,G,R,A (argb false) or A,R,G,B pixels.
    static std::optional<imaging::Color> bestKeyColorOf(const std::uint8_t* pixels, int rowBytes, int width, int height,
                                                        bool argb);

private:
    struct Entry {
        QPointer<QObject> observer;
        const QObject* identity;
        std::function<void()> update;
        std::function<void()> invalidate;
    };

    QString m_textureName;
    // Frames (and with them the sizes) may arrive on capture threads.
    mutable std::mutex m_sizeLock;
    QSizeF m_requestedSize;
    QSizeF m_textureSize;
    QSizeF m_usedSize;
    QSizeF m_sourceSize;
    float m_textureScale = 1.0f;
    float m_alphaValue = 1.0f;
    bool m_isTextureVisible = true;
    double m_pixelAspectRatio = 0;

    std::optional<imaging::Color> m_chromaColor;
    int m_chromaRange = 150;
    int m_chromaFeather = 30;
    bool m_doChromaKeying = false;
    bool m_doTiltShift = false;
    bool m_doEdgeDetect = false;
    bool m_doInvert = false;
    bool m_filterNeedsARGB = false;
    mutable std::mutex m_chromaLock;
    imaging::ChromaKeyTable m_table;

    std::vector<Entry> m_observers;
    DXTextureDelegate* m_delegate = nullptr;
    // Alive while the texture is: queued notifications check it on the main thread.
    std::shared_ptr<DXTexture*> m_alive;
    std::shared_ptr<std::atomic<bool>> m_notificationPending = std::make_shared<std::atomic<bool>>(false);
};
