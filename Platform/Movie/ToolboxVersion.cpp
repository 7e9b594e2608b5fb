#include "ToolboxVersion.h"

#include "Gestalt.h"

namespace moviekit {

void registerToolboxVersion() {
    platform::Gestalt::registerSelector(platform::Gestalt::QuickTimeVersion, ToolboxVersionWord);
    platform::Gestalt::registerVersionText(platform::Gestalt::QuickTimeVersion, ToolboxVersionText);
}

namespace {
// Registered when the library is loaded, before the application's first version query.
[[maybe_unused]] const bool registeredAtLoad = (registerToolboxVersion(), true);
} // namespace

} // namespace moviekit
