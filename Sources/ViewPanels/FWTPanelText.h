#pragma once
// Texts of the view panels, from the document window's strings table.
#include "LocalizedString.h"

inline QString FWTPanelText(const char* key) {
    return platform::localizedString(QStringLiteral("FWTDocument"), QString::fromUtf8(key));
}
