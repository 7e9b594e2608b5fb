#pragma once
// Where a capture source shows its live picture: the source's preview texture. The source
// sets the picture fitted to the movie (the video frame) and the raw picture (the plain
// video frame) from whatever thread delivers frames, then asks for an update; observers (the
// compositor, the settings window) hear of it on the main thread.
//
// Frames hand over "latest frame wins": one pending picture and at most one pending
// notification, so a busy main thread drops frames instead of queueing them and the frame
// thread never waits for the main thread.
//
// This processor-memory texture is what the capture road needs on its own; the compositor
// installs its OpenGL kind through setFactory().
#include "Image.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class FWTCapturePreviewTexture;

class FWTPreviewTextureObserver {
public:
    virtual ~FWTPreviewTextureObserver();
    // On the main thread, after the texture's picture or geometry changed.
    virtual void textureDidChange(FWTCapturePreviewTexture* texture) = 0;
};

class FWTCapturePreviewTexture : public QObject {
    Q_OBJECT
public:
    explicit FWTCapturePreviewTexture(const QString& name, QObject* parent = nullptr);
    ~FWTCapturePreviewTexture() override;

    using Factory = std::function<std::unique_ptr<FWTCapturePreviewTexture>(const QString& name)>;
    // The kind of texture sources make (this one when none is set).
    static std::unique_ptr<FWTCapturePreviewTexture> create(const QString& name);
    static void setFactory(Factory factory);

    const QString& name() const { return m_name; }

    // Any thread.
    virtual void setVideoFrame(const imaging::Image& image);
    virtual void setPlainVideoFrame(const imaging::Image& image);
    // Publishes the frames set so far to the main thread (coalesced).
    virtual void updateTexture();
    virtual void setTexturePixelAspectRatio(double ratio);
    // Redraws per second measured by whoever draws the texture; the adaptive preview scaling
    // reads it. The processor texture reports what its drawer told it (setRedrawRate).
    virtual float averageRedrawsPerSecond() const { return m_redrawRate.load(); }
    void setRedrawRate(float rate) { m_redrawRate.store(rate); }

    // The pictures as published (main thread).
    imaging::Image videoFrame() const;
    imaging::Image plainVideoFrame() const;
    double texturePixelAspectRatio() const;
    // How many updates reached the main thread (each coalesced burst counts once).
    int publishedUpdateCount() const { return m_published; }

    // Observers (main thread); the texture does not own them.
    void addObserver(FWTPreviewTextureObserver* observer);
    void removeObserver(FWTPreviewTextureObserver* observer);
    bool hasObserver(FWTPreviewTextureObserver* observer) const;
    void notifyObservers();

private:
    void publish();

    QString m_name;
    mutable std::mutex m_mutex;
    imaging::Image m_pendingVideo;
    imaging::Image m_pendingPlain;
    imaging::Image m_video;
    imaging::Image m_plain;
    double m_pixelAspectRatio = 1.0;
    bool m_updatePending = false;
    std::atomic<float> m_redrawRate{60.0f};
    std::vector<FWTPreviewTextureObserver*> m_observers;
    int m_published = 0;
};
