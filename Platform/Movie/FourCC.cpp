/*
 * Converts four-character codes to and from text, one Latin-1 character per byte, most significant
 * first.
 */
#include "FourCC.h"

namespace moviekit {

QString fourCCString(FourCC code) {
    QString text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        text.append(QChar(ushort((code >> shift) & 0xff)));
    }
    return text;
}

FourCC fourCCFromString(const QString& text) {
    if (text.size() != 4) {
        return 0;
    }
    FourCC code = 0;
    for (const QChar c : text) {
        // Characters beyond Latin-1 give 0.
        if (c.unicode() > 0xff) {
            return 0;
        }
        code = (code << 8) | c.unicode();
    }
    return code;
}

} // namespace moviekit
