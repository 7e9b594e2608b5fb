#pragma once
// Captures a rectangle of one display. A capture link thread, paced to the display's
// refresh rate, re-checks the movie's displayed size and reads the rectangle with its own
// screen grabber; the picture feeds the live preview and is what a capture takes. The
// rectangle follows the movie's displayed size times a zoom factor, is shown by the frame
// window, and is stored per document. Its one device is "Screen".
//
// Geometry is in points of the display with the origin at its lower left (y up), as the
// document state keeps it; displays are numbered from 1 in the order the desktop lists
// them (0: none).
#include "FWTCIImageStreamCaptureSource.h"

#include "ScreenCaptureLink.h"

#include <QRectF>

#include <atomic>
#include <mutex>

class FWTCaptureSourceRegistry;
class FWTScreenCaptureSourceWindowController;

class FWTScreenCaptureSource : public FWTCIImageStreamCaptureSource {
    Q_OBJECT
public:
    explicit FWTScreenCaptureSource(QObject* parent = nullptr);
    ~FWTScreenCaptureSource() override;

    static void registerSourceClass(FWTCaptureSourceRegistry& registry);
    // Tests read another X display; null restores the session's own.
    static void setGrabberFactory(platform::capture::ScreenGrabber::Factory factory);

    int sortOrder() const override { return 500; }
    QIcon icon() const override;
    void prepareCleanup() override;
    void cleanup() override;
    bool hasDevices() const override { return true; }
    QStringList deviceNames() const override { return {selectedDeviceName()}; }
    QString selectedDeviceName() const override;
    QString selectedDeviceModel() const override { return QStringLiteral("Screen"); }
    void selectDeviceWithName(const QString& name) override;
    void deselectDeviceName(const QString& name) override;
    void restoreFromDocumentStateDict(const QVariantMap& dict) override;
    void saveToDocumentStateDict(QVariantMap& dict) const override;
    bool isLivePreviewSupported() const override { return true; }
    bool canToggleLivePreview() const override { return false; }

    bool startDisplayLink();
    void stopDisplayLink();
    bool isDisplayLinkRunning() const { return m_link.isRunning(); }
    // Lays the rectangle out for the movie's displayed size (only when it changed, when
    // asked so): any thread; the frame window learns of it on the main thread.
    void updateInputDimensionsOnlyOnMovieSizeChanged(bool onlyOnChange);
    static float zoomFactorForFittingSize(QSizeF fit, QSizeF inner);
    void displayReconfigured();

    bool captureForObject(QObject* requester, platform::Error* error) override;
    void captureDidEndWithError(const platform::Error& error) override;

    // The frame window is the settings panel; the options panel owns its controller.
    bool hasSettingsPanel() const override { return true; }
    void openSettingsPanel(QObject* sender) override;
    void closeSettingsPanel(QObject* sender) override;
    void hideSettingsPanel(QObject* sender) override;
    void restoreSettingsPanel(QObject* sender) override;
    FWTCaptureSourcePanel* sourceOptionsViewController() override;
    FWTScreenCaptureSourceWindowController* screenCaptureSourceWindowController();

    // --- geometry (atomic: the link thread and the main thread both use it) ---
    unsigned displayID() const { return m_displayID; }
    void setDisplayID(unsigned displayID);
    QRectF displayBounds() const;
    // Tests: the display's size without a real screen of that size.
    void setDisplayBounds(const QRectF& bounds);
    QSizeF movieViewSize() const;
    // The movie's displayed size as the main thread last saw it (the link thread compares).
    void setObservedMovieViewSize(QSizeF size);
    QRectF inputRect() const;
    void setInputRect(const QRectF& rect);
    void setInputOrigin(double x, double y);
    double zoomFactor() const { return m_zoomFactor.load(); }
    void setZoomFactor(float zoom) { m_zoomFactor = zoom; }
    // The display's origin on the desktop (top-left, pixels) and its refresh rate.
    static QRect displayGeometry(unsigned displayID);
    static unsigned mainDisplayID();

    imaging::Image actualVideoFrameImage() const;
    int64_t readFrameCount() const { return m_readFrames.load(); }

signals:
    // The rectangle changed off the main thread or on it; delivered on the main thread.
    void geometryDidChange();

private:
    void tick(platform::capture::ScreenGrabber* grabber);
    void readFrame(platform::capture::ScreenGrabber& grabber);
    void refreshMovieViewSize();

    platform::capture::ScreenCaptureLink m_link;
    std::atomic<unsigned> m_displayID{0};
    mutable std::mutex m_geometryMutex;
    QRectF m_displayBounds;
    QRectF m_input;
    QSizeF m_movieViewSize{0, 0};
    QSizeF m_observedMovieViewSize{0, 0};
    std::atomic<float> m_zoomFactor{1.0f};
    QRect m_displayGeometry; // for the link thread
    imaging::Image m_actualVideoFrameImage;
    std::atomic<int64_t> m_readFrames{0};
    bool m_wasSettingsPanelVisible = false;
    std::unique_ptr<FWTCaptureSourcePanel> m_optionsPanel;
};
