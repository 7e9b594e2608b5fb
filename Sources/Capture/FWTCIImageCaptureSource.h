#pragma once
// The base of every source whose pictures are image recipes: it keeps the raw frame of the
// source with its pixel resolution and apertures, turns a device picture into a picture for
// the movie (origin at zero, the device orientation, and for the preview the fit to the
// movie's displayed shape with the adaptive down-scaling of imaging::PreviewScaler), feeds
// the preview texture with live frames, the still preview, or a text card when there is no
// picture. Never registered itself.
//
// Frame threads call updatePreviewTextureWithImage() under the source lock; the lock also
// guards the resolution and the preview scaler. The movie's shape is read on the main
// thread and kept for the frame threads, which never touch the movie.
#include "FWTCaptureSource.h"

#include "PreviewScaler.h"

#include <optional>

class FWTCIImageCaptureSource : public FWTCaptureSource {
    Q_OBJECT
public:
    explicit FWTCIImageCaptureSource(QObject* parent = nullptr);
    ~FWTCIImageCaptureSource() override;

    bool hasPreviewTexture() const override { return true; }
    int captureDataType() const override { return FWTCaptureDataTypeImage; }
    bool canCapture() const override;
    QSizeF devicePixelResolution() const override;
    double readPixelAspectRatioFromDevice() const override;

    // The stored raw frame with its origin moved to (0, 0); null when none.
    imaging::Image unprocessedCaptureFrame() const;
    void setUnprocessedCaptureFrame(const imaging::Image& image) override;
    // The raw frame in the device orientation: what the controller inserts.
    imaging::Image capturedFrame() const override;

    static imaging::Image unifyOriginOfImage(const imaging::Image& image);
    static imaging::Image transformImage(const imaging::Image& image, int orientation);
    // The preview geometry for a movie of this displayed shape (no movie: unchanged).
    imaging::Image scaleAndCropImage(const imaging::Image& image,
                                     std::optional<imaging::PreviewScaler::MovieShape> movie);
    void recalculateDownScaleModifier();
    virtual bool shouldAdjustPreviewTextureScale() const { return false; }
    void resetTextureAdjustmentValues();
    // Any thread: a live frame for the preview (a null image clears it).
    void updatePreviewTextureWithImage(const imaging::Image& image);
    void updatePreview() override;
    void updatePreviewWithTitle(const QString& title, const QString& message);

    // Under the source lock.
    imaging::PreviewScaler& previewScaler() { return m_scaler; }
    float scaleFactor() const;
    float modifiedScaleFactor() const;

    // The movie's displayed shape and whether it is ready, read now (main thread) and kept
    // for the frame threads.
    void refreshMovieShape();

protected:
    // For sources that know their device's apertures (set under the source lock).
    void setDeviceApertures(QSizeF resolution, QSizeF production, QSizeF clean);
    imaging::Image storedFrame() const;
    void storeFrame(const imaging::Image& image);

private:
    imaging::Image m_unprocessedCaptureFrame;
    QSizeF m_devicePixelResolution{0, 0};
    QSizeF m_deviceProductionApertureSize{0, 0};
    QSizeF m_deviceCleanApertureSize{0, 0};
    imaging::PreviewScaler m_scaler;
    std::optional<imaging::PreviewScaler::MovieShape> m_movieShape;
    bool m_movieReady = false;
};
