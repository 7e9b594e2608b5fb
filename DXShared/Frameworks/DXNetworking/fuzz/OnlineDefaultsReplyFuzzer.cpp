// A version server's reply (outside input) through the property-list reader and the table
// filter: any bytes give a table of known keys with values of their kind, never a crash.
#include "DXOnlineDefaults.h"
#include "PropertyList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto value = platform::PropertyList::fromData(bytes);
    if (!value || value->typeId() != QMetaType::QVariantMap) {
        return 0;
    }
    const QVariantMap accepted = DXOnlineDefaults::acceptedEntries(value->toMap());
    // Filtering is idempotent: what passed once passes again unchanged.
    if (DXOnlineDefaults::acceptedEntries(accepted) != accepted)
        __builtin_trap();
    return 0;
}
