#pragma once

#include "DXPTPGenericContainer.h"

#include <QList>

#include <optional>

// A response block as received: type 3, the response code and uint32 parameters. It keeps
// the received bytes, and containerData() answers them unchanged.
class DXPTPResponseContainer : public DXPTPGenericContainer {
public:
    DXPTPResponseContainer();

    // Parses a received block; none when its length field disagrees with the byte count or
    // its type is not 3 (one console line says so). A payload whose length is not a multiple
    // of 4 keeps the header but gives no parameters.
    static std::optional<DXPTPResponseContainer> responseContainerWithContainerData(const QByteArray& data);

    uint16_t responseCode() const { return code(); }
    const QList<uint32_t>& parameters() const { return m_parameters; }
    void setParameters(const QList<uint32_t>& parameters) { m_parameters = parameters; }
    uint32_t parameterAtIndex(qsizetype index) const;

    QByteArray containerData() const override { return m_containerData; }
    void setContainerData(const QByteArray& data) { m_containerData = data; }
    // The bytes from offset 12 to the end when the block has at least 13 bytes, else null.
    QByteArray payloadData() const override;

private:
    QByteArray m_containerData;
    QList<uint32_t> m_parameters;
};
