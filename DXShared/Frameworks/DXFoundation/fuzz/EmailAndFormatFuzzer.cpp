// Outside text through the e-mail validator (form input) and the message formatter (format
// texts come from strings tables that translators edit): any input gives an answer, never a
// crash or a hang.
#include "DXStringFormat.h"
#include "Email.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    platform::Error error;
    const bool valid = Email::isValidEmailAddressWithError(text, &error);
    if (!valid && error.code() < 1000)
        __builtin_trap();
    (void)DXStringWithFormatChecked(text, 42, QStringLiteral("object"), 3.5, "c-string", QChar(0x00F6));
    return 0;
}
