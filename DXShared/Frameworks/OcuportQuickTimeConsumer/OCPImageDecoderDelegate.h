#pragma once

#include "OCPImage.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

class OCPImageDecoder;

// The device's side of its decoder. Pictures and failures come on the main thread, in the
// order their packets arrived; rates come on the device's processing queue.
class OCPImageDecoderDelegate {
public:
    virtual ~OCPImageDecoderDelegate();
    virtual void decoderDidOutputImage(OCPImageDecoder* decoder, const OCPImage& image, const QVariantMap& description,
                                       const QString& referenceIdentifier) = 0;
    // A picture could not be decoded; the identifier is empty for previews.
    virtual void decoderFailedDecodingImage(OCPImageDecoder* decoder, const QString& referenceIdentifier) = 0;
    // Averaged pictures per second shown (decoded H.264) and received.
    virtual void decoderPreviewRate(OCPImageDecoder* decoder, float previewRate, float receivedFrameRate) = 0;
    virtual void decoderDidReceiveRawFrame(OCPImageDecoder*, const QByteArray&, const QVariantMap&) {}
};
