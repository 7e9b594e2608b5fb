/*
 * Builds a fixed list of encoded preview pictures up front, so that sending them later costs no
 * encoding. For H.264 one encoder is shared across the whole list, so the pictures form a single
 * continuing stream in which only the first is a key frame. Every other type encodes each picture
 * on its own through `single`. The frame number shown in each picture wraps at 256.
 */
#include "FakePictureStream.h"

#include "FakePictures.h"
#include "H264StreamEncoder.h"
#include "OCPConstants.h"

FakePictureStream::FakePictureStream(int type, const QSize& size, int count) : m_type(type), m_size(size) {
    // One encoder for all frames, unlike `single`: each encoded frame may refer to the frames
    // before it.
    if (type == OCPImageDataTypeH264) {
        H264StreamEncoder encoder(size);
        // An encoder that cannot be set up leaves the list empty, so `isValid` reports false; no
        // other type is encoded in its place.
        if (!encoder.isValid()) {
            return;
        }
        for (int i = 0; i < count; ++i) {
            Picture p;
            // The shown number wraps while the encoder's own count keeps rising: with a count of
            // 300, picture 256 shows 0.
            p.payload = encoder.encode(FakePictures::frame(i % 256, size));
            p.imageDataInfo = {{kOCPImageDataInfoWidth, double(size.width())},
                               {kOCPImageDataInfoHeight, double(size.height())},
                               {kOCPImageDataInfoFrameNumber, i},
                               {kOCPImageDataInfoFrameRate, 30},
                               {kOCPImageDataInfoAvcC, encoder.avcC()},
                               {kOCPImageDataInfoFrameDataOffset, 0},
                               {kOCPImageDataInfoFrameDataLength, qint64(p.payload.size())}};
            m_pictures.append(p);
        }
        return;
    }
    // JPEG, PNG and YUV need no shared state, so each picture is encoded independently.
    for (int i = 0; i < count; ++i) {
        m_pictures.append(single(type, size, i % 256));
    }
}

FakePictureStream::Picture FakePictureStream::single(int type, const QSize& size, int number) {
    const imaging::Bitmap picture = FakePictures::frame(number, size);
    Picture p;
    switch (type) {
    case OCPImageDataTypeJPEG:
        p.payload = FakePictures::jpeg(picture);
        break;
    case OCPImageDataTypePNG:
        p.payload = FakePictures::png(picture);
        break;
    case OCPImageDataTypeYUV420:
        p.payload = FakePictures::yuv420(picture);
        p.imageDataInfo = {{kOCPImageDataInfoBufferWidth, size.width()},
                           {kOCPImageDataInfoBufferHeight, size.height()}};
        break;
    // A fresh encoder per call, so the result is a key frame decodable alone; an invalid encoder
    // gives an empty payload.
    case OCPImageDataTypeH264: {
        H264StreamEncoder encoder(size);
        p.payload = encoder.encode(picture);
        p.imageDataInfo = {{kOCPImageDataInfoWidth, double(size.width())},
                           {kOCPImageDataInfoHeight, double(size.height())},
                           {kOCPImageDataInfoFrameNumber, 0},
                           {kOCPImageDataInfoFrameRate, 30},
                           {kOCPImageDataInfoAvcC, encoder.avcC()},
                           {kOCPImageDataInfoFrameDataOffset, 0},
                           {kOCPImageDataInfoFrameDataLength, qint64(p.payload.size())}};
        break;
    }
    // Unknown types give an empty payload and info.
    default:
        break;
    }
    return p;
}
