#pragma once

#include "CameraItem.h"

#include <QList>

namespace platform {

// A file on a camera.
class CameraFile : public virtual CameraItem {
public:
    virtual qint64 fileSize() const = 0;
    // EXIF-style orientation, 1 = upright.
    virtual int orientation() const = 0;
    // Seconds, for movies and sounds.
    virtual double duration() const = 0;
    virtual QList<CameraFile*> sidecarFiles() const = 0;
};

} // namespace platform
