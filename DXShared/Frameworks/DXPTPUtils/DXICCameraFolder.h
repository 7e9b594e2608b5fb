#pragma once

#include "CameraFolder.h"
#include "DXICCameraItem.h"

// A folder object reached through plain PTP; it owns its children.
class DXICCameraFolder : public DXICCameraItem, public platform::CameraFolder {
public:
    using DXICCameraItem::DXICCameraItem;
    ~DXICCameraFolder() override;

    const QList<std::shared_ptr<DXICCameraItem>>& compositeChildren() const { return m_compositeChildren; }

    // Appends an item that is not yet a child and becomes its parent.
    void addItem(const std::shared_ptr<DXICCameraItem>& item);
    // Removes a child and clears its parent; other items are ignored.
    void removeItem(DXICCameraItem* item);

    QList<platform::CameraItem*> contents() const override;

private:
    QList<std::shared_ptr<DXICCameraItem>> m_compositeChildren;
};
