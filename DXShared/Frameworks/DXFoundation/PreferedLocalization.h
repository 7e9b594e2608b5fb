#pragma once

#include <QString>

namespace platform {
class Bundle;
}

namespace PreferedLocalization {

// The first localization of the bundle (its "<name>.lproj" folders) that the user's
// languages ask for, else the development localization "English". A null bundle means the
// main bundle.
QString preferedLocalization(const platform::Bundle* bundle = nullptr);

} // namespace PreferedLocalization
