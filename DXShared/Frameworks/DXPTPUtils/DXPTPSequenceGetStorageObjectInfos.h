#pragma once

#include "DXPTPSequence.h"

class DXICCameraFolder;
class DXPTPStorageInfo;

// Builds the folder tree of one storage from the infos of all its objects.
class DXPTPSequenceGetStorageObjectInfos : public DXPTPSequence {
public:
    using DXPTPSequence::executeWithDevice;
    // The root folder, none when the handles could not be read or no object is at the top.
    std::shared_ptr<DXICCameraFolder> executeWithDevice(platform::PtpTransport* device,
                                                        const DXPTPStorageInfo& storageInfo, platform::Error* error);
};
