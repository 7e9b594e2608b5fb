/*
 * Wraps downloaded object bytes together with their info record. When info is present, it also
 * builds a camera file item from that info and its handle. Without info, file() stays null and
 * summaryString() prints "(null)" for the info, followed by the byte count.
 */
#include "DXPTPObject.h"

#include "DXICCameraFile.h"
#include "DXPTPObjectInfo.h"

std::shared_ptr<DXPTPObject> DXPTPObject::objectWithData(const QByteArray& data,
                                                         std::shared_ptr<DXPTPObjectInfo> info) {
    auto object = wrapperWithData<DXPTPObject>(data);
    if (!object) {
        return nullptr;
    }
    object->m_info = std::move(info);
    if (object->m_info) {
        object->m_file = std::make_shared<DXICCameraFile>(object->m_info, object->m_info->handle());
    }
    return object;
}

QString DXPTPObject::summaryString() const {
    return QStringLiteral("Info: %1").arg(m_info ? m_info->summaryString() : QStringLiteral("(null)"))
           + QStringLiteral("\n Data-Length: <NSData: %1>").arg(data().size());
}
