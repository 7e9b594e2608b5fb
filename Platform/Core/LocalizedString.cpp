/*
 * Forwards a string look-up to the main bundle, with the table passed last.
 */
#include "LocalizedString.h"

#include "Bundle.h"

namespace platform {

QString localizedString(const QString& table, const QString& key, const QString& fallback) {
    return Bundle::mainBundle()->localizedString(key, fallback, table);
}

} // namespace platform
