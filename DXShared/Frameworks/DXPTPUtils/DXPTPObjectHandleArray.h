#pragma once

#include "DXPTPDataWrapper.h"

#include <QList>

#include <cstdint>

// The answer to GetObjectHandles: the handles of a storage's objects, sorted ascending.
class DXPTPObjectHandleArray : public DXPTPDataWrapper {
public:
    const QList<uint32_t>& objectHandles() const { return m_objectHandles; }
    void setObjectHandles(const QList<uint32_t>& v) { m_objectHandles = v; }

    QString summaryString() const override;

protected:
    void parse() override;

private:
    QList<uint32_t> m_objectHandles;
};
