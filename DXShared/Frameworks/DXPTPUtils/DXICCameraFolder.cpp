/*
 * Holds a folder's children as shared pointers and keeps each child's composite-parent link in
 * step: adding sets the link, while removing a child or destroying the folder clears it.
 */
#include "DXICCameraFolder.h"

// Clears only the links that still point to this folder. Children held elsewhere outlive it.
DXICCameraFolder::~DXICCameraFolder() {
    for (const auto& child : m_compositeChildren) {
        if (child->compositeParent() == this) {
            child->setCompositeParent(nullptr);
        }
    }
}

void DXICCameraFolder::addItem(const std::shared_ptr<DXICCameraItem>& item) {
    // Null items and items already present are ignored.
    if (!item || m_compositeChildren.contains(item)) {
        return;
    }
    m_compositeChildren.append(item);
    item->setCompositeParent(this);
}

void DXICCameraFolder::removeItem(DXICCameraItem* item) {
    for (qsizetype i = 0; i < m_compositeChildren.size(); ++i) {
        // Matches by raw pointer; an item that is not a child is left untouched.
        if (m_compositeChildren[i].get() == item) {
            item->setCompositeParent(nullptr);
            m_compositeChildren.removeAt(i);
            return;
        }
    }
}

QList<platform::CameraItem*> DXICCameraFolder::contents() const {
    QList<platform::CameraItem*> items;
    for (const auto& child : m_compositeChildren) {
        items.append(child.get());
    }
    return items;
}
