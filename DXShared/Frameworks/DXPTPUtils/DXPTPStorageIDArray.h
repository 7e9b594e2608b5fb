#pragma once

#include "DXPTPDataWrapper.h"

#include <QList>

#include <cstdint>

// The answer to GetStorageIDs: the camera's storage ids, sorted ascending.
class DXPTPStorageIDArray : public DXPTPDataWrapper {
public:
    const QList<uint32_t>& storageIDs() const { return m_storageIDs; }
    void setStorageIDs(const QList<uint32_t>& v) { m_storageIDs = v; }

    QString summaryString() const override;

protected:
    void parse() override;

private:
    QList<uint32_t> m_storageIDs;
};
