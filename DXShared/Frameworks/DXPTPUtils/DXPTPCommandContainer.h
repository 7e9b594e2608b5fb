#pragma once

#include "DXPTPGenericContainer.h"

#include <QList>

// A command block: type 1, the operation code and uint32 parameters. Its length always
// follows from the parameter count.
class DXPTPCommandContainer : public DXPTPGenericContainer {
public:
    explicit DXPTPCommandContainer(uint16_t operationCode = 0);
    static DXPTPCommandContainer containerWithOperationCode(uint16_t operationCode);

    uint16_t operationCode() const { return code(); }
    const QList<uint32_t>& parameters() const { return m_parameters; }
    void setParameters(const QList<uint32_t>& parameters) { m_parameters = parameters; }
    // Parameter `index`, 0 when there is none.
    uint32_t parameterAtIndex(qsizetype index) const;

    // 12 + 4 x parameter count; setting it has no effect.
    uint32_t length() const override;
    void setLength(uint32_t) override {}
    QByteArray payloadData() const override;

private:
    QList<uint32_t> m_parameters;
};
