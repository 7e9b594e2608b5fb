#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QVariantMap>

// A ready-made sequence of encoded preview pictures of one kind: frame i shows the number
// i (mod 256). H.264 frames must be sent in order; the sequence starts with its only key
// frame, so it may be played again from the start.
class FakePictureStream {
public:
    struct Picture {
        QByteArray payload;
        QVariantMap imageDataInfo; // empty for JPEG and PNG
    };

    // type: an "ImageDataType" (1 JPEG, 2 PNG, 3 H.264, 4 YUV 4:2:0).
    FakePictureStream(int type, const QSize& size, int count);

    int type() const { return m_type; }
    QSize size() const { return m_size; }
    int count() const { return int(m_pictures.size()); }
    bool isValid() const { return !m_pictures.isEmpty(); }
    const Picture& picture(int index) const { return m_pictures[index % m_pictures.size()]; }

    // One picture of the kind, encoded on its own (captures).
    static Picture single(int type, const QSize& size, int number);

private:
    int m_type;
    QSize m_size;
    QList<Picture> m_pictures;
};
