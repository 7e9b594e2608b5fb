#pragma once

// Keyboard state outside of event handling.
namespace DXEvent {

// True while the Option key (Alt on Linux) is held.
bool isOptionKeyDown();

} // namespace DXEvent
