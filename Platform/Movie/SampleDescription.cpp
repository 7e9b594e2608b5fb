/*
 * Serializes a sample description entry as its 16-byte common header followed by the body.
 */
#include "SampleDescription.h"

#include "AtomWriter.h"

namespace moviekit {

QByteArray SampleDescription::entryBytes() const {
    AtomWriter w;
    w.u32(uint32_t(m_body.size() + 16));
    w.fourcc(m_format);
    w.zeros(6);
    w.u16(m_dataRefIndex);
    w.bytes(m_body);
    return w.take();
}

} // namespace moviekit
