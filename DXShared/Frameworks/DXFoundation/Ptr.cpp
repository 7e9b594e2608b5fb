/*
 * Converts a pointer to hexadecimal text and reads such text back into an integer address.
 */
#include "Ptr.h"

#include "DXStringFormat.h"

namespace Ptr {

QString stringWithPtr(const void* pointer) { return DXStringWithFormat(QStringLiteral("%p"), pointer); }

std::uintptr_t ptrValue(const QString& text) {
    if (text.isEmpty())
        return 0;
    qsizetype i = text.startsWith(QLatin1String("0x")) ? 2 : 0;
    std::uintptr_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = QStringView(u"0123456789abcdef").indexOf(text[i].toLower());
        if (digit < 0)
            break;
        // Each hexadecimal digit, of either case, shifts in four bits: "0x1A" gives 26.
        value = (value << 4) | static_cast<std::uintptr_t>(digit);
    }
    return value;
}

} // namespace Ptr
