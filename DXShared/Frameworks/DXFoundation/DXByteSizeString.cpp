/*
 * Formats a byte count as text in the largest unit it exceeds, with one decimal in the current
 * locale and a unit word taken from the library's localized strings.
 */
#include "DXPathUtils.h"

#include "LocalizedString.h"

#include <QLocale>

#include <cmath>

namespace DXPathUtils {

QString byteSizeString(double bytes) {
    const double k = bytes / 1024.0;
    const double m = k / 1024.0;
    const double g = m / 1024.0;
    const double t = g / 1024.0;
    double value = bytes;
    QString key = QStringLiteral("Bytes");
    QString fallback = QStringLiteral("Bytes");
    // Each test needs strictly more than 1, so exactly 1024 bytes stays in bytes ("1024.0"). 1536
    // bytes goes to kilobytes, is truncated to 1 and shows as "1.0".
    if (t > 1) {
        value = t;
        key = QStringLiteral("TeraBytes");
        fallback = QStringLiteral("TB");
    } else if (g > 1) {
        value = g;
        key = QStringLiteral("GigaBytes");
        fallback = QStringLiteral("GB");
    } else if (m > 1) {
        value = m;
        key = QStringLiteral("MegaBytes");
        fallback = QStringLiteral("MB");
    } else if (k > 1) {
        value = std::trunc(k);
        key = QStringLiteral("KiloBytes");
        fallback = QStringLiteral("KB");
    } else {
        value = std::trunc(bytes);
    }
    // One decimal always ("12.0"), with the locale's decimal separator and no grouping.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', 1) + platform::localizedString(QStringLiteral("DXFoundation"), key, fallback);
}

} // namespace DXPathUtils
