#pragma once

#include "LocalizedString.h"

namespace platform {

// A user-visible text of the desktop layer, from its strings table ("PlatformDesktop").
inline QString desktopText(const QString& key) { return localizedString(QStringLiteral("PlatformDesktop"), key); }

} // namespace platform
