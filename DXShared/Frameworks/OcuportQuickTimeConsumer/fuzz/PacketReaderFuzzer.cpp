// Feeds arbitrary bytes to the packet reader exactly as the socket would (the asked length,
// then the next), and every packet that comes out to the parsers of header, body, payload,
// error dictionaries and TXT dates. Nothing may crash, hang or allocate past the limits.
#include "OCPConstants.h"
#include "OCPPacketReader.h"
#include "OCPUtils.h"
#include "OcuportError.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray stream(reinterpret_cast<const char*>(data), qsizetype(size));
    long packets = 0;
    OCPPacketReader reader({[&](const QByteArray& packet) {
                                ++packets;
                                const OCPPacketHeader header = OCPUtils::headerFromData(packet);
                                const QVariantMap body = OCPUtils::plistFromData(packet, header);
                                const QByteArray payload = OCPUtils::dataFromData(packet, header);
                                (void)payload;
                                const QVariantMap info = body.value(kOCPBodyInfoDictionary).toMap();
                                (void)OcuportError::ocuportErrorFromDictionaryRepresentation(info, false);
                                (void)OCPUtils::dateFromString(body.value(kOCPBodyReferenceIdentifier).toString());
                            },
                            {},
                            {}},
                           OCPPacketReader::Limits{1u << 16, 1u << 20});
    qsizetype pos = 0;
    for (;;) {
        const auto next = reader.nextRead();
        if (pos + qsizetype(next.length) > stream.size()) {
            break;
        }
        if (reader.didRead(stream.mid(pos, next.length), next.tag) == OCPPacketReader::Result::LimitExceeded) {
            break;
        }
        pos += next.length;
    }
    return 0;
}
