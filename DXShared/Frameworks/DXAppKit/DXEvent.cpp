/*
 * Forwards the Option-key query to the platform application layer.
 */
#include "DXEvent.h"

#include "Application.h"

namespace DXEvent {

bool isOptionKeyDown() { return platform::Application::isOptionKeyDown(); }

} // namespace DXEvent
