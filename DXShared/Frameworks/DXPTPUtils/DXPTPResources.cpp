#include "DXPTPResources.h"

namespace DXPTPResources {

QVariantMap loadPropertyList(const QString&, bool* ok) {
    if (ok) {
        *ok = false;
    }
    return {};
}

QString localizedString(const QString& key) {
    return key;
}

} // namespace DXPTPResources
