/*
 * Sorts each incoming packet by its image data type and decodes it with a matching reader: JPEG,
 * PNG, a YUV 4:2:0 converter made on first use, or one H.264 context kept from frame to frame.
 * Each result is wrapped with a description built from the image info. Decoded pictures, and
 * failures of capture requests, leave through the hand-off, which calls the delegate later.
 * Preview rates go to the delegate directly from updateStatistics on the calling thread. The H.264
 * context, its size and its frame counter sit behind one mutex, so resetDecoder and cleanup may
 * come from other threads, while the atomic cleaning-up flag stops new work once cleanup has
 * begun.
 */
#include "OCPImageDecoder.h"

#include "OCPConstants.h"
#include "OCPLog.h"
#include "OCPUtils.h"

#include "PictureDecoders.h"

#include <QTransform>
#include <QtEndian>

namespace {

using Clock = std::chrono::steady_clock;

// A non-negative integer entry of the picture layout that fits in the given bound.
bool readCount(const QVariantMap& map, const QString& key, qint64 max, qint64* out) {
    const QVariant v = map.value(key);
    bool ok = false;
    const double d = v.toDouble(&ok);
    // A missing key or a value that does not convert leaves ok false. The test !(d >= 0) also
    // rejects NaN. The cast truncates, so 3.7 reads as 3, and the bound itself is allowed: with a
    // max of 8192, the value 8192 passes.
    if (!ok || !(d >= 0) || d > double(max)) {
        return false;
    }
    *out = qint64(d);
    return true;
}

} // namespace

OCPImageDecoder::OCPImageDecoder(std::weak_ptr<OCPImageDecoderDelegate> delegate)
    : m_delegate(std::move(delegate)), m_clock([] { return std::chrono::steady_clock::now(); }) {
    // The statistics window starts at construction; setClock restarts it on the new clock.
    m_referenceDate = m_clock();
    m_lastFrameDate = m_referenceDate;
}

// Destruction runs the same shutdown as cleanup, so queued deliveries are cancelled before the
// members go away.
OCPImageDecoder::~OCPImageDecoder() { cleanup(); }

unsigned OCPImageDecoder::frameCounter() const {
    std::lock_guard lock(m_h264Mutex);
    return m_frameCounter;
}

QSize OCPImageDecoder::currentDecodeSize() const {
    std::lock_guard lock(m_h264Mutex);
    return m_currentDecodeSize;
}

void OCPImageDecoder::resetDecoder() {
    // Taking the lock waits for any H.264 decode running on the processing queue before the
    // context is closed.
    std::lock_guard lock(m_h264Mutex);
    m_h264.close();
    m_frameCounter = 0;
}

void OCPImageDecoder::cleanup() {
    // The flag goes up first so that decodeImageFromData, didDecodeImage and failed stop posting
    // before the hand-off is cancelled. resetDecoder comes last and blocks on the mutex until a
    // running decode ends.
    m_cleaningUp = true;
    m_handOff.cancel();
    m_delegate.reset();
    resetDecoder();
}

void OCPImageDecoder::updateStatistics() {
    const auto now = m_clock();
    // Example: 30 frames arrive in the first second and the 31st comes at 1.02 s. It reports 30
    // and resets the counts, then counts itself as the first frame of the new window.
    if (now - m_referenceDate >= std::chrono::seconds(1)) {
        m_incomingFramesAverageGenerator.addValue(float(m_incomingFrameCount));
        m_averageFrameRate = m_incomingFramesAverageGenerator.average();
        // The displayed count grows only for decoded H.264 frames, so JPEG, PNG and YUV pictures
        // never raise the preview rate.
        m_displayedFramesAverageGenerator.addValue(float(m_displayFrameCount));
        // This call is synchronous on the caller's thread, not posted through the hand-off.
        if (auto delegate = m_delegate.lock()) {
            delegate->decoderPreviewRate(this, m_displayedFramesAverageGenerator.average(), m_averageFrameRate);
        }
        m_referenceDate = now;
        m_incomingFrameCount = 0;
        m_displayFrameCount = 0;
    }
    m_lastFrameDate = now;
    ++m_incomingFrameCount;
}

void OCPImageDecoder::decodeImageFromData(const QByteArray& data, const QVariantMap& info, const QString& refId) {
    if (m_cleaningUp) {
        return;
    }
    updateStatistics();
    bool typed = false;
    // A missing or non-numeric type leaves typed false, and the switch then sees 0.
    const int type = info.value(kOCPImageInfoImageDataType).toInt(&typed);
    switch (typed ? type : 0) {
    case OCPImageDataTypeJPEG:
        processJPEGData(data, info, refId);
        break;
    case OCPImageDataTypePNG:
        processPNGData(data, info, refId);
        break;
    case OCPImageDataTypeH264:
        processH264Data(data, info, refId);
        break;
    case OCPImageDataTypeYUV420:
        processYUV420Data(data, info, refId);
        break;
    default:
        // A preview of a kind this client does not know is ignored; a capture request must
        // still be answered, or it would block every later capture.
        if (!refId.isEmpty()) {
            qCWarning(lcOcuport) << "ERROR: captured picture of unknown image data type"
                                 << info.value(kOCPImageInfoImageDataType);
            failed(refId);
        }
        break;
    }
}

void OCPImageDecoder::processJPEGData(const QByteArray& data, const QVariantMap& info, const QString& refId) {
    QString why;
    imaging::Bitmap image = imaging::decodeJPEG(data, kOCPMaxPictureDimension, &why);
    // The reader returns a null bitmap on failure and leaves its reason in why for the log.
    if (image.isNull()) {
        qCWarning(lcOcuport) << "ERROR: could not create image from JPEG data." << why;
        failed(refId);
        return;
    }
    didDecodeImage(std::move(image), info, refId);
}

void OCPImageDecoder::processPNGData(const QByteArray& data, const QVariantMap& info, const QString& refId) {
    QString why;
    imaging::Bitmap image = imaging::decodePNG(data, kOCPMaxPictureDimension, &why);
    if (image.isNull()) {
        qCWarning(lcOcuport) << "ERROR: could not create image from PNG data." << why;
        failed(refId);
        return;
    }
    didDecodeImage(std::move(image), info, refId);
}

void OCPImageDecoder::processYUV420Data(const QByteArray& data, const QVariantMap& info, const QString& refId) {
    const QVariantMap layout = info.value(kOCPImageInfoImageDataInfo).toMap();
    qint64 w = 0;
    qint64 h = 0;
    // Both sides even and bounded, and a payload that holds both planes: the luma plane of
    // w×h bytes and the chroma plane of (w/2)×(h/2) Cb/Cr pairs.
    const bool valid = readCount(layout, kOCPImageDataInfoBufferWidth, kOCPMaxPictureDimension, &w)
                       && readCount(layout, kOCPImageDataInfoBufferHeight, kOCPMaxPictureDimension, &h) && w > 0
                       && h > 0 && w % 2 == 0 && h % 2 == 0 && qint64(data.size()) >= w * h + 2 * (w / 2) * (h / 2);
    imaging::Bitmap image;
    if (valid) {
        // The converter is created on the first YUV picture and reused for every later one.
        if (!m_imageGenerator) {
            m_imageGenerator = std::make_unique<OCPGLImageGenerator>();
        }
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.constData());
        // The chroma plane starts right after the w×h luma bytes. Example: w=4, h=2 needs 8 +
        // 2·2·1 = 12 bytes, with chroma from byte 8.
        image = m_imageGenerator->newImageFromYUV420WithY(bytes, bytes + w * h, int(w), int(h), 0);
    }
    if (image.isNull()) {
        qCWarning(lcOcuport) << "ERROR: could not create image from YUV420 data.";
        failed(refId);
        return;
    }
    didDecodeImage(std::move(image), info, refId);
}

void OCPImageDecoder::processH264Data(const QByteArray& data, const QVariantMap& info, const QString& refId) {
    // An empty payload fails at once, before the layout is read.
    if (data.isEmpty()) {
        qCWarning(lcOcuport, "no data to decode or currently decoding. data length: %i | cleaning up: %d",
                  int(data.size()), int(m_cleaningUp.load()));
        failed(refId);
        return;
    }
    const QVariantMap layout = info.value(kOCPImageInfoImageDataInfo).toMap();
    qint64 offset = 0;
    qint64 length = 0;
    // Example: with a 100-byte payload and offset 90, the length may be at most 10; with offset
    // 100, only length 0 fits, and that is refused.
    const qint64 size = data.size();
    // The frame must lie inside the payload; one that ends exactly at its end is whole.
    if (!readCount(layout, kOCPImageDataInfoFrameDataOffset, size, &offset)
        || !readCount(layout, kOCPImageDataInfoFrameDataLength, size - offset, &length) || length == 0) {
        qCWarning(lcOcuport) << "H.264 frame outside its payload: offset"
                             << layout.value(kOCPImageDataInfoFrameDataOffset) << "length"
                             << layout.value(kOCPImageDataInfoFrameDataLength) << "payload" << size;
        failed(refId);
        return;
    }
    OCPH264DataWrapper wrapper;
    // Only the frame's own bytes go to the decoder, not the whole payload.
    wrapper.data = data.mid(qsizetype(offset), qsizetype(length));
    wrapper.cacheKey = OCPUtils::uniqueReferenceString();
    wrapper.infoDictionary = info;
    wrapper.referenceIdentifier = refId;
    processH264DataWrapper(wrapper);
}

void OCPImageDecoder::processH264DataWrapper(const OCPH264DataWrapper& wrapper) {
    const QVariantMap layout = wrapper.infoDictionary.value(kOCPImageInfoImageDataInfo).toMap();
    qint64 w = 0;
    qint64 h = 0;
    qint64 frameNumber = 0;
    // A missing or out-of-range frame number leaves 0; it is only stored and logged.
    readCount(layout, kOCPImageDataInfoFrameNumber, std::numeric_limits<unsigned>::max(), &frameNumber);
    // The configuration record is read for every frame but is used only when a context has to be
    // opened.
    const QByteArray avcC = layout.value(kOCPImageDataInfoAvcC).toByteArray();
    if (!readCount(layout, kOCPImageDataInfoWidth, kOCPMaxPictureDimension, &w)
        || !readCount(layout, kOCPImageDataInfoHeight, kOCPMaxPictureDimension, &h) || w == 0 || h == 0) {
        qCWarning(lcOcuport) << "H.264 frame without a usable size";
        failed(wrapper.referenceIdentifier);
        return;
    }
    imaging::Bitmap image;
    QString why;
    {
        // The whole open-and-decode step holds the mutex, so resetDecoder cannot close the context
        // in the middle of a frame.
        std::lock_guard lock(m_h264Mutex);
        const QSize size{int(w), int(h)};
        // Example: a switch from 1920×1080 to 1280×720 closes the old context and opens a new one
        // with this frame's configuration record.
        if (size != m_currentDecodeSize) {
            m_h264.close();
            m_frameCounter = 0;
            m_currentDecodeSize = size;
        }
        // A context is opened only when none is open and cleanup has not begun. A failed open
        // leaves it closed, so the check below fails this picture and the next frame tries again.
        if (!m_h264.isOpen() && !m_cleaningUp && !m_h264.open(avcC, size.width(), size.height(), &why)) {
            qCWarning(lcOcuport, "%s - skipping frame.. got no decompression session: %s", Q_FUNC_INFO,
                      qPrintable(why));
        }
        if (!m_h264.isOpen()) {
            failed(wrapper.referenceIdentifier);
            return;
        }
        m_prevFrameNumber = unsigned(frameNumber);
        image = m_h264.decode(wrapper.data, &why);
        // The counter counts decode attempts, including ones that return no picture.
        ++m_frameCounter;
    }
    if (image.isNull()) {
        qCWarning(lcOcuport) << "H.264 frame could not be decoded, frame" << frameNumber << why;
        failed(wrapper.referenceIdentifier);
        return;
    }
    ++m_displayFrameCount;
    didDecodeImage(std::move(image), wrapper.infoDictionary, wrapper.referenceIdentifier);
}

QVariantMap OCPImageDecoder::descriptionForImage(const OCPImage& image, const QVariantMap& info) {
    QVariantMap description;
    // The picture travels in a QVariant through the metatype declared for OCPImage.
    description.insert(kOCPImageDecoderImageInfoImage, QVariant::fromValue(image));
    // Each optional entry is copied only when present; the two flags are normalised to bool, while
    // preset and orientation pass through as received.
    if (info.contains(kOCPImageInfoStillImageCapture)) {
        description.insert(kOCPImageDecoderImageInfoStillImageCapture,
                           info.value(kOCPImageInfoStillImageCapture).toBool());
    }
    if (info.contains(kOCPImageInfoSessionPreset)) {
        description.insert(kOCPImageDecoderImageInfoPreset, info.value(kOCPImageInfoSessionPreset));
    }
    if (info.contains(kOCPImageInfoDeviceOrientation)) {
        description.insert(kOCPImageDecoderImageInfoDeviceOrientation, info.value(kOCPImageInfoDeviceOrientation));
    }
    if (info.contains(kOCPImageInfoIsCaptureImage)) {
        description.insert(kOCPImageDecoderImageInfoIsCaptureImage, info.value(kOCPImageInfoIsCaptureImage).toBool());
    }
    return description;
}

void OCPImageDecoder::didDecodeImage(imaging::Bitmap bitmap, const QVariantMap& info, const QString& refId) {
    if (m_cleaningUp) {
        return;
    }
    // The bitmap is moved into a shared immutable picture, so every holder sees the same pixels.
    const OCPImage image = std::make_shared<const imaging::Bitmap>(std::move(bitmap));
    const QVariantMap description = descriptionForImage(image, info);
    // A packet with no IsCaptureImage entry counts as a preview.
    const bool isPreview = !info.value(kOCPImageInfoIsCaptureImage).toBool();
    // The lambda holds its own weak copy and locks it only at delivery, so a delegate destroyed in
    // the meantime gets no call.
    auto delegate = m_delegate;
    m_handOff.post(
        [this, delegate, image, description, refId] {
            if (auto d = delegate.lock()) {
                d->decoderDidOutputImage(this, image, description, refId);
            }
        },
        isPreview);
}

void OCPImageDecoder::failed(const QString& refId) {
    if (refId.isEmpty() || m_cleaningUp) {
        return; // the device has no use for a failed preview
    }
    auto delegate = m_delegate;
    // Failures are posted as non-previews, the same flag a capture picture gets.
    m_handOff.post(
        [this, delegate, refId] {
            if (auto d = delegate.lock()) {
                d->decoderFailedDecodingImage(this, refId);
            }
        },
        false);
}

imaging::Bitmap OCPImageDecoder::rotateImage(const imaging::Bitmap& image, int deviceOrientation) {
    int degrees = 0; // clockwise, on a picture whose row 0 is its top
    // Example: orientation 2 gives −90, a quarter turn counter-clockwise.
    switch (deviceOrientation) {
    case 4:
        degrees = 180;
        break;
    case 2:
        degrees = -90;
        break;
    case 1:
        degrees = 90;
        break;
    default:
        break;
    }
    if (image.isNull()) {
        return {};
    }
    // With Qt's downward y axis, positive degrees turn clockwise. A quarter turn swaps the sides
    // (640×480 becomes 480×640), and the original pixel layout is restored by fromQImage.
    const QImage rotated = image.toQImage().transformed(QTransform().rotate(degrees));
    return imaging::Bitmap::fromQImage(rotated, image.layout());
}

qsizetype OCPImageDecoder::indexOfData(const QByteArray& pattern, const QByteArray& data, qsizetype start) {
    // Example: for a 3-byte pattern in 10 bytes of data, start 8 gives 11 > 10 and returns −1
    // without searching.
    if (pattern.isEmpty() || start < 0 || start + pattern.size() > data.size()) {
        return -1;
    }
    return data.indexOf(pattern, start);
}

QList<OCPH264DataWrapper> OCPImageDecoder::wrappersForData(const QByteArray& data) {
    QList<OCPH264DataWrapper> out;
    qsizetype pos = 0;
    // Requiring a zero first byte limits each length to below 2^24. The loop also ends at a
    // nonzero first byte or when fewer than 4 bytes remain.
    while (pos + 4 <= data.size() && data.at(pos) == 0) {
        const quint32 length = qFromBigEndian<quint32>(data.constData() + pos);
        // The sum is done in 64 bits, so a huge length cannot wrap. Example: at pos 0, the prefix
        // 00 00 00 05 needs at least 9 bytes of data.
        if (qint64(pos) + 4 + length > data.size()) {
            break;
        }
        const QByteArray unit = data.mid(pos + 4, qsizetype(length));
        // Units that do not start with one of the two patterns are stepped over, not kept.
        if (unit.size() >= 4 && uchar(unit[0]) == 0x65 && uchar(unit[1]) == 0xB8 && unit[2] == 0
            && (unit[3] == 2 || unit[3] == 4)) {
            OCPH264DataWrapper w;
            w.data = unit;
            // These wrappers carry only data and a fresh key, with no image info or reference
            // identifier.
            w.cacheKey = OCPUtils::uniqueReferenceString();
            out.append(w);
        }
        pos += 4 + qsizetype(length);
    }
    return out;
}
