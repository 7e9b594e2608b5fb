#pragma once

#include "CameraItem.h"

#include <QList>

#include <memory>

class DXICCameraFolder;
class DXPTPObjectInfo;

// A camera object reached through plain PTP, offered through the camera-item interface the
// still-camera code is written against. It stands for one object info.
class DXICCameraItem : public virtual platform::CameraItem {
public:
    DXICCameraItem(std::shared_ptr<DXPTPObjectInfo> objectInfo, uint32_t handle);
    ~DXICCameraItem() override;

    const std::shared_ptr<DXPTPObjectInfo>& objectInfo() const { return m_objectInfo; }
    DXICCameraFolder* compositeParent() const { return m_compositeParent; }
    void setCompositeParent(DXICCameraFolder* parent) { m_compositeParent = parent; }
    uint32_t ptpObjectHandle() const { return m_ptpObjectHandle; }

    // The root folder of the tree below the first object whose parent is 0, or none. Every
    // handle enters the tree at most once and folders nest at most kMaximumFolderDepth deep,
    // so a camera that lists duplicate or circular handles cannot send us into endless
    // recursion.
    static std::shared_ptr<DXICCameraFolder>
    compositeFromObjectInfos(const QList<std::shared_ptr<DXPTPObjectInfo>>& infos);
    // Adds the folder's descendants found in `infos`.
    static void compositeFromObjectInfos(const QList<std::shared_ptr<DXPTPObjectInfo>>& infos,
                                         DXICCameraFolder* folder);

    static constexpr int kMaximumFolderDepth = 64;

    // An ISO 15740 DateTime text ("YYYYMMDDThhmmss", optional ".s" tenths, optional "Z" or
    // "+hhmm"/"-hhmm"; without a zone it is local time) as a UTC date; invalid otherwise.
    static QDateTime dateFromPTPDateTime(const QString& text);

    // platform::CameraItem
    platform::PtpTransport* device() const override { return nullptr; }
    platform::CameraFolder* parentFolder() const override;
    QString name() const override;
    Kind kind() const override;
    QString fileSystemPath() const override;
    bool isLocked() const override;
    bool isRaw() const override;
    bool isInTemporaryStore() const override { return m_compositeParent == nullptr; }
    QDateTime creationDate() const override;
    QDateTime modificationDate() const override;
    QByteArray thumbnailIfAvailable() const override { return QByteArray(); }
    QByteArray largeThumbnailIfAvailable() const override { return QByteArray(); }
    QVariantMap metadataIfAvailable() const override { return QVariantMap(); }
    bool wasAddedAfterContentCatalogCompleted() const override { return true; }

    // The kind of content an object format stands for.
    static Kind kindForObjectFormat(uint16_t objectFormat);

private:
    std::shared_ptr<DXPTPObjectInfo> m_objectInfo;
    DXICCameraFolder* m_compositeParent = nullptr;
    uint32_t m_ptpObjectHandle = 0;
};
