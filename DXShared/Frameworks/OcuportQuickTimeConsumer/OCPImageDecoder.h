#pragma once

#include "OCPAverageGenerator.h"
#include "OCPGLImageGenerator.h"
#include "OCPH264DataWrapper.h"
#include "OCPImage.h"
#include "OCPImageDecoderDelegate.h"
#include "OCPPictureHandOff.h"

#include "H264Decoder.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

// Decodes the pictures of one device (JPEG, PNG, YUV 4:2:0 and H.264) on the caller's
// thread, the device's processing queue, and hands them with their description to the
// delegate on the main thread, asynchronously and in order (see OCPPictureHandOff). It also
// counts received and shown pictures per window of at least one second and reports the
// averages.
//
// Every picture that answers a capture request gets an answer: the picture, or a failure
// (undecodable data, an unknown type, a missing layout, a frame outside its payload...).
// A preview that cannot be decoded is only logged.
class OCPImageDecoder {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit OCPImageDecoder(std::weak_ptr<OCPImageDecoderDelegate> delegate);
    ~OCPImageDecoder();

    void decodeImageFromData(const QByteArray& data, const QVariantMap& infoDictionary,
                             const QString& referenceIdentifier);

    // Drops the H.264 context; the next frame starts a new one (any thread).
    void resetDecoder();
    // Ends all work: no delegate call starts after this returns.
    void cleanup();

    // Orientation 4 turns the picture by 180°, 2 by 90° counter-clockwise, 1 by 90°
    // clockwise; other values leave it.
    static imaging::Bitmap rotateImage(const imaging::Bitmap& image, int deviceOrientation);
    // The first index ≥ start where pattern occurs, or −1.
    static qsizetype indexOfData(const QByteArray& pattern, const QByteArray& data, qsizetype start);
    // Splits units with 4-byte big-endian length prefixes (first byte 0) and keeps those
    // starting 65 B8 00 02 or 65 B8 00 04; stops at a unit that passes the end.
    static QList<OCPH264DataWrapper> wrappersForData(const QByteArray& data);

    // The description of a decoded picture from its image info.
    static QVariantMap descriptionForImage(const OCPImage& image, const QVariantMap& infoDictionary);

    // State visible to tests.
    unsigned frameCounter() const;
    QSize currentDecodeSize() const;
    float averageFrameRate() const { return m_averageFrameRate; }
    // A clock for tests; the statistics window starts anew at its "now".
    void setClock(Clock clock) {
        m_clock = std::move(clock);
        m_referenceDate = m_lastFrameDate = m_clock();
    }
    OCPPictureHandOff& handOff() { return m_handOff; }

private:
    void updateStatistics();
    void processJPEGData(const QByteArray& data, const QVariantMap& info, const QString& refId);
    void processPNGData(const QByteArray& data, const QVariantMap& info, const QString& refId);
    void processYUV420Data(const QByteArray& data, const QVariantMap& info, const QString& refId);
    void processH264Data(const QByteArray& data, const QVariantMap& info, const QString& refId);
    void processH264DataWrapper(const OCPH264DataWrapper& wrapper);
    void didDecodeImage(imaging::Bitmap image, const QVariantMap& info, const QString& refId);
    void failed(const QString& refId);

    std::weak_ptr<OCPImageDecoderDelegate> m_delegate;
    OCPPictureHandOff m_handOff;
    std::atomic<bool> m_cleaningUp{false};

    mutable std::mutex m_h264Mutex; // the H.264 context, reset from other threads
    imaging::H264Decoder m_h264;
    QSize m_currentDecodeSize;
    unsigned m_frameCounter = 0;
    unsigned m_prevFrameNumber = 0;

    Clock m_clock;
    std::chrono::steady_clock::time_point m_referenceDate;
    std::chrono::steady_clock::time_point m_lastFrameDate;
    float m_averageFrameRate = 30.0f;
    unsigned m_incomingFrameCount = 0;
    unsigned m_displayFrameCount = 0;
    OCPAverageGenerator m_incomingFramesAverageGenerator{20};
    OCPAverageGenerator m_displayedFramesAverageGenerator{20};

    std::unique_ptr<OCPGLImageGenerator> m_imageGenerator;
};
