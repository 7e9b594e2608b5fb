#pragma once

#include "CameraItem.h"

#include <QList>

namespace platform {

// A folder on a camera.
class CameraFolder : public virtual CameraItem {
public:
    virtual QList<CameraItem*> contents() const = 0;
};

} // namespace platform
