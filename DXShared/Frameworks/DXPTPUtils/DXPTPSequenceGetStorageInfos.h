#pragma once

#include "DXPTPSequence.h"

class DXPTPStorageInfo;

// Lists the camera's storages: the result is a QList<std::shared_ptr<DXPTPStorageInfo>>.
class DXPTPSequenceGetStorageInfos : public DXPTPSequence {
public:
    using StorageInfos = QList<std::shared_ptr<DXPTPStorageInfo>>;
    Result executeWithDevice(platform::PtpTransport* device, platform::Error* error) override;
};
