// A queue file (written by an earlier run, possibly torn or edited) through the property-list
// reader and the task reader: any bytes give tasks of the three kinds or none, never a crash,
// and every task read encodes to a form and saves to the form it was read from.
#include "DXTrackerTask.h"
#include "PropertyList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto value = platform::PropertyList::fromData(bytes);
    if (!value || value->typeId() != QMetaType::QVariantMap) {
        return 0;
    }
    const QVariantMap file = value->toMap();
    for (auto it = file.constBegin(); it != file.constEnd(); ++it) {
        auto task = DXTrackerTask::taskFromDictionary(it.value().toMap());
        if (!task) {
            continue;
        }
        (void)task->encodeFormPostParameters(task->mergedParameters({{QStringLiteral("v"), QStringLiteral("1")}}), 0);
        const auto again = DXTrackerTask::taskFromDictionary(DXTrackerTask::dictionaryFromTask(*task));
        if (!again || again->className() != task->className())
            __builtin_trap();
    }
    return 0;
}
