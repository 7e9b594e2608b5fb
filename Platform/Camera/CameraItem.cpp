#include "CameraItem.h"

namespace platform {

CameraItem::~CameraItem() = default;

} // namespace platform
