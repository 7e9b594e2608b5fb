#pragma once

#include <QString>

namespace platform {

// User-visible text of the main bundle: the value of `key` in
// Resources/English.lproj/<table>.strings, else `fallback`, else the key itself.
QString localizedString(const QString& table, const QString& key, const QString& fallback = {});

} // namespace platform
