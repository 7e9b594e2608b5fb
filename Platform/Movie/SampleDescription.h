#pragma once

#include "FourCC.h"

#include <QByteArray>

#include <cstdint>

namespace moviekit {

// One entry of a media's sample descriptions as stored: the data format, the data reference
// that holds the samples (from 1), and the format-specific bytes that follow the common
// 16-byte header. ImageDescription, SoundDescription and TimeCodeDescription read and write
// the format-specific part; any other format travels through unchanged.
class SampleDescription {
public:
    SampleDescription() = default;
    SampleDescription(FourCC format, QByteArray body, uint16_t dataRefIndex = 1)
        : m_format(format), m_dataRefIndex(dataRefIndex), m_body(std::move(body)) {}

    FourCC format() const { return m_format; }
    uint16_t dataRefIndex() const { return m_dataRefIndex; }
    void setDataRefIndex(uint16_t index) { m_dataRefIndex = index; }
    // The bytes after the common header.
    const QByteArray& body() const { return m_body; }
    // The whole entry: size, format, six reserved bytes, data reference index, body.
    QByteArray entryBytes() const;
    int entrySize() const { return int(m_body.size()) + 16; }

    bool isNull() const { return m_format == 0; }
    bool operator==(const SampleDescription&) const = default;

private:
    FourCC m_format = 0;
    uint16_t m_dataRefIndex = 1;
    QByteArray m_body;
};

} // namespace moviekit
