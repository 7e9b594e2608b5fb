/*
 * Formats raw bytes as hex text in groups of four, for descriptions.
 */
#include "DXPTPDescriptions.h"

namespace DXPTPDescriptions {

QString dataDescription(const QByteArray& data) {
    if (data.isNull()) {
        return QStringLiteral("(null)");
    }
    QString text = QStringLiteral("<");
    for (qsizetype i = 0; i < data.size(); ++i) {
        // A space goes before every fourth byte after the first, so six bytes give "<0c000000
        // 0100>".
        if (i > 0 && i % 4 == 0) {
            text += QChar(' ');
        }
        // The cast makes a byte above 0x7f print as two hex digits where char is signed.
        text += QStringLiteral("%1").arg(uint8_t(data[i]), 2, 16, QChar('0'));
    }
    return text + QStringLiteral(">");
}

} // namespace DXPTPDescriptions
