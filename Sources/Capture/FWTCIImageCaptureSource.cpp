/*
 * Keeps the raw frame and the device sizes under the source lock and turns them into preview
 * pictures. setUnprocessedCaptureFrame() stores a new frame and, when its size changes, resets all
 * three apertures and posts the resolution change; it then always calls updatePreview().
 * updatePreview() moves itself to the main thread and refreshes the cached movie shape. It then
 * does nothing while live preview is on, draws the still frame when there is one, or otherwise
 * draws a text card. Frame threads go through updatePreviewTextureWithImage() and use the movie
 * shape last cached on the main thread.
 */
#include "FWTCIImageCaptureSource.h"

#include "DXTextBitmapGenerator.h"
#include "FWTCapturePreviewTexture.h"
#include "FWTMovie.h"

#include "Dispatch.h"
#include "LocalizedString.h"
#include "Orientation.h"

#include <QFont>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

FWTCIImageCaptureSource::FWTCIImageCaptureSource(QObject* parent) : FWTCaptureSource(parent) {
    // A change of orientation redraws the still preview, since the orientation is applied at
    // drawing time.
    connect(this, &platform::Object::keyChanged, this, [this](const QString& key) {
        if (key == QLatin1String("deviceOrientation"))
            updatePreview();
    });
}

FWTCIImageCaptureSource::~FWTCIImageCaptureSource() = default;

// With live preview on, a frame can be taken at any time. Otherwise a stored frame must exist.
bool FWTCIImageCaptureSource::canCapture() const {
    if (livePreviewState() == FWTLivePreviewStateOn)
        return true;
    return !storedFrame().isNull();
}

QSizeF FWTCIImageCaptureSource::devicePixelResolution() const {
    std::lock_guard lock(sourceLock());
    return m_devicePixelResolution;
}

double FWTCIImageCaptureSource::readPixelAspectRatioFromDevice() const {
    std::lock_guard lock(sourceLock());
    // Before the first frame there is no width to divide by.
    if (m_devicePixelResolution.width() <= 0)
        return 1.0;
    // The ratio is production width over pixel width. For example, 720 over 640 gives 1.125.
    // Frames stored through setUnprocessedCaptureFrame() set both to the same size, so the ratio
    // is 1.
    return m_deviceProductionApertureSize.width() / m_devicePixelResolution.width();
}

imaging::Image FWTCIImageCaptureSource::storedFrame() const {
    std::lock_guard lock(sourceLock());
    return m_unprocessedCaptureFrame;
}

void FWTCIImageCaptureSource::storeFrame(const imaging::Image& image) {
    std::lock_guard lock(sourceLock());
    m_unprocessedCaptureFrame = image;
}

// The origin is moved on every read, and the stored frame keeps its own extent.
imaging::Image FWTCIImageCaptureSource::unprocessedCaptureFrame() const { return unifyOriginOfImage(storedFrame()); }

void FWTCIImageCaptureSource::setDeviceApertures(QSizeF resolution, QSizeF production, QSizeF clean) {
    std::lock_guard lock(sourceLock());
    m_devicePixelResolution = resolution;
    m_deviceProductionApertureSize = production;
    m_deviceCleanApertureSize = clean;
}

void FWTCIImageCaptureSource::setUnprocessedCaptureFrame(const imaging::Image& image) {
    const imaging::Image stored = storedFrame();
    // An identical recipe skips the store and the notifications, but the preview below is still
    // refreshed.
    if (!image.isSameRecipe(stored)) {
        storeFrame(image);
        // A null frame counts as size 0×0, which matches the initial resolution, so clearing a
        // never-set frame posts nothing.
        const QSizeF size = image.isNull() ? QSizeF(0, 0) : QSizeF(image.extent().width(), image.extent().height());
        // Notifies only on a real size change. For example, a 1920×1080 frame after 1280×720 posts
        // once, and later frames of the same size post nothing.
        if (size != devicePixelResolution()) {
            setDeviceApertures(size, size, size);
            postDevicePixelResolutionDidChangeNotification();
            updatePixelResolutionUI();
        }
    }
    updatePreview();
}

imaging::Image FWTCIImageCaptureSource::capturedFrame() const {
    return transformImage(unprocessedCaptureFrame(), deviceOrientation());
}

imaging::Image FWTCIImageCaptureSource::unifyOriginOfImage(const imaging::Image& image) {
    return image.isNull() ? image : image.withOriginAtZero();
}

imaging::Image FWTCIImageCaptureSource::transformImage(const imaging::Image& image, int orientation) {
    // Only orientations 1 to 3 are applied. Any other value returns the picture untouched.
    if (image.isNull() || orientation < 1 || orientation > 3)
        return image;
    return imaging::orientedImage(image, orientation);
}

imaging::Image FWTCIImageCaptureSource::scaleAndCropImage(const imaging::Image& image,
                                                          std::optional<imaging::PreviewScaler::MovieShape> movie) {
    std::lock_guard lock(sourceLock());
    FWTCapturePreviewTexture* texture = previewTexture();
    // With no preview texture, the scaler is told 60 redraws per second.
    return m_scaler.scaleAndCrop(image, movie, devicePixelAspectRatio(), shouldAdjustPreviewTextureScale(),
                                 [texture] { return texture ? texture->averageRedrawsPerSecond() : 60.0f; });
}

void FWTCIImageCaptureSource::recalculateDownScaleModifier() {
    std::lock_guard lock(sourceLock());
    FWTCapturePreviewTexture* texture = previewTexture();
    m_scaler.recalculateDownScaleModifier(shouldAdjustPreviewTextureScale(),
                                          [texture] { return texture ? texture->averageRedrawsPerSecond() : 60.0f; });
}

void FWTCIImageCaptureSource::resetTextureAdjustmentValues() {
    std::lock_guard lock(sourceLock());
    m_scaler.reset();
}

float FWTCIImageCaptureSource::scaleFactor() const {
    std::lock_guard lock(sourceLock());
    return m_scaler.scaleFactor();
}

float FWTCIImageCaptureSource::modifiedScaleFactor() const {
    std::lock_guard lock(sourceLock());
    return m_scaler.modifiedScaleFactor();
}

void FWTCIImageCaptureSource::refreshMovieShape() {
    // The movie is fetched before the lock is taken. Only the copy into the cached members happens
    // under it.
    FWTMovie* movie = this->movie();
    std::lock_guard lock(sourceLock());
    if (movie) {
        m_movieShape = imaging::PreviewScaler::MovieShape{movie->movieViewWidth(), movie->movieHeight()};
        m_movieReady = movie->isInitFinished();
    } else {
        m_movieShape.reset();
        m_movieReady = false;
    }
}

void FWTCIImageCaptureSource::updatePreviewTextureWithImage(const imaging::Image& image) {
    // Only the main thread reads the movie. Frame threads work from the shape and readiness cached
    // by the last main-thread refresh.
    if (platform::isMainThread())
        refreshMovieShape();
    FWTCapturePreviewTexture* texture = nullptr;
    imaging::Image scaled;
    bool ready = false;
    {
        std::lock_guard lock(sourceLock());
        texture = previewTexture();
        ready = m_movieReady;
        if (!image.isNull())
            scaled = scaleAndCropImage(image, m_movieShape);
    }
    // Frames arriving before the movie has finished initialising, or with no texture, are dropped.
    if (!ready || !texture)
        return;
    if (image.isNull()) {
        texture->setVideoFrame({});
        texture->setPlainVideoFrame({});
    } else {
        texture->setVideoFrame(transformImage(scaled, deviceOrientation()));
        // The texture gets both the scaled, oriented frame and the untouched raw frame.
        texture->setPlainVideoFrame(image);
    }
    texture->updateTexture();
}

void FWTCIImageCaptureSource::updatePreview() {
    // Any thread may call this, and the work always reruns on the main thread.
    if (!platform::isMainThread()) {
        onMainThread([this] { updatePreview(); });
        return;
    }
    refreshMovieShape();
    // While live preview is on, frames reach the texture through updatePreviewTextureWithImage(),
    // so the still path leaves it alone.
    if (livePreviewState() == FWTLivePreviewStateOn)
        return;
    FWTCapturePreviewTexture* texture = previewTexture();
    if (!texture)
        return;
    const imaging::Image frame = unprocessedCaptureFrame();
    if (!frame.isNull()) {
        postStillPreviewWillChangeNotification();
        // The shape is copied under the lock and used outside it, because scaleAndCropImage()
        // takes the lock itself.
        std::optional<imaging::PreviewScaler::MovieShape> shape;
        {
            std::lock_guard lock(sourceLock());
            shape = m_movieShape;
        }
        texture->setVideoFrame(transformImage(scaleAndCropImage(frame, shape), deviceOrientation()));
        texture->updateTexture();
        postStillPreviewDidChangeNotification();
        updatePixelResolutionUI();
        return;
    }
    const auto text = [](const char* key, const char* fallback) {
        return platform::localizedString(QStringLiteral("FWTDocument"), QString::fromLatin1(key),
                                         QString::fromUtf8(fallback));
    };
    const QString device = selectedDeviceName();
    // Every "%@" in the message is replaced by the selected device's name.
    const auto fill = [&device](QString format) { return format.replace(QStringLiteral("%@"), device); };
    // A live-preview error takes precedence, then whether the device supports live preview.
    // Exactly one card is drawn.
    if (!livePreviewError().isNull()) {
        updatePreviewWithTitle(
            text("ImageCaptureSourceErrorLivePreviewAlertTitle", "Error occurred while enabling live preview"),
            fill(text("ImageCaptureSourceErrorLivePreviewAlertMessage",
                      "An error occurred while enabling the live preview for the still camera image "
                      "source %@. Disconnect and reconnect your camera and try again.")));
    } else if (isLivePreviewSupported()) {
        updatePreviewWithTitle(
            text("ImageCaptureSourceSupportLivePreviewAlertTitle", "This device supports live preview"),
            fill(text("ImageCaptureSourceSupportLivePreviewAlertMessage",
                      "Still camera image sources like the selected input device, %@, are capable of "
                      "providing a live video preview. You need to enable the live preview from the "
                      "control bar below.")));
    } else {
        updatePreviewWithTitle(
            text("ImageCaptureSourceNoLivePreviewAlertTitle", "No live preview for selected device"),
            fill(text("ImageCaptureSourceNoLivePreviewAlertMessage",
                      "Still camera image sources like the selected input device, %@, are not capable "
                      "of providing a live video preview. You need to manually update the preview by "
                      "pressing the preview button in the transport area.")));
    }
}

void FWTCIImageCaptureSource::updatePreviewWithTitle(const QString& title, const QString& message) {
    FWTMovie* movie = this->movie();
    FWTCapturePreviewTexture* texture = previewTexture();
    // A card needs a movie with a non-zero size to give the bitmap its dimensions.
    if (!movie || !texture || movie->movieWidth() == 0 || movie->movieHeight() == 0)
        return;
    // Text needs the fonts of a GUI application (a program without one shows no card).
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    const auto text = [](const char* key, const char* fallback) {
        return platform::localizedString(QStringLiteral("FWTDocument"), QString::fromLatin1(key),
                                         QString::fromLatin1(fallback));
    };
    const QString family = text("ImageCaptureSourceNoLivePreviewAlertFontFamily", "DejaVu Sans");
    // Only a weight above 5 gives bold. The default "5" gives normal text.
    const int weight = text("ImageCaptureSourceNoLivePreviewAlertFontWeight", "5").toInt();
    const double size = text("ImageCaptureSourceNoLivePreviewAlertFontSize", "24.0").toDouble();
    // The size is given for a 640-pixel-wide movie.
    QFont font(family);
    // 0.0015625 is 1/640. For example, size 24 on a 1280-wide movie gives 1280 × 24 / 640 = 48
    // points. The floor of 1 keeps tiny movies legible.
    font.setPointSizeF(std::max(1.0, movie->movieWidth() * size * 0.0015625));
    font.setWeight(weight > 5 ? QFont::Bold : QFont::Normal);
    QFont bold(font);
    bold.setBold(true);

    QTextDocument document;
    document.setDefaultFont(font);
    QTextCursor cursor(&document);
    QTextBlockFormat block;
    block.setAlignment(Qt::AlignHCenter);
    QTextCharFormat plainFormat;
    plainFormat.setFont(font);
    plainFormat.setForeground(Qt::white);
    QTextCharFormat titleFormat = plainFormat;
    titleFormat.setFont(bold);
    cursor.setBlockFormat(block);
    cursor.insertText(title, titleFormat);
    // Three empty centred blocks leave a gap between the bold title and the message.
    for (int i = 0; i < 3; ++i)
        cursor.insertBlock(block, plainFormat);
    cursor.insertText(message, plainFormat);

    // A margin of 0.075 on each side lays the text out 85% of the movie width.
    DXTextBitmapGenerator generator(document, QSizeF(movie->movieWidth(), movie->movieHeight()), 0.075);
    // On failure the texture keeps whatever picture it had.
    if (generator.result() != 0)
        return;
    postStillPreviewWillChangeNotification();
    texture->setVideoFrame(generator.ciImage());
    texture->updateTexture();
    postStillPreviewDidChangeNotification();
}
