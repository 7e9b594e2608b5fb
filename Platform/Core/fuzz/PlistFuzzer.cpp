// Feeds arbitrary bytes to the property-list reader and the keyed-archive decoder; both
// must answer with a value or an Error, never crash, hang or exhaust memory. Values that
// come out must also survive writing and reading again.
#include "KeyedArchive.h"
#include "PropertyList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    platform::Error error;
    if (const auto value = platform::PropertyList::fromData(bytes, &error)) {
        const QByteArray again = platform::PropertyList::toData(*value, platform::PropertyList::Format::Binary);
        if (!again.isEmpty()) {
            (void)platform::PropertyList::fromData(again);
        }
    }
    if (const auto value = platform::KeyedArchive::unarchive(bytes, &error)) {
        (void)platform::KeyedArchive::archivedData(*value);
    }
    return 0;
}
