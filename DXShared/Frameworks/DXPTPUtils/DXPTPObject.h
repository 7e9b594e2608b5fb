#pragma once

#include "DXPTPDataWrapper.h"

#include <memory>

class DXICCameraFile;
class DXPTPObjectInfo;

// A downloaded camera object: its bytes, its info and a file item standing for it.
class DXPTPObject : public DXPTPDataWrapper {
public:
    // None for null data.
    static std::shared_ptr<DXPTPObject> objectWithData(const QByteArray& data, std::shared_ptr<DXPTPObjectInfo> info);

    const QByteArray& data() const { return wrapperData(); }
    const std::shared_ptr<DXPTPObjectInfo>& info() const { return m_info; }
    const std::shared_ptr<DXICCameraFile>& file() const { return m_file; }

    QString summaryString() const override;

private:
    std::shared_ptr<DXPTPObjectInfo> m_info;
    std::shared_ptr<DXICCameraFile> m_file;
};
