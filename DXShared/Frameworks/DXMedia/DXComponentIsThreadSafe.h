#pragma once

#include <cstdint>

// Whether the component of that type and subtype ('mhlr' media handlers, 'imdc'
// decompressors) may be used on a thread other than the main thread. Every handler and
// decoder of our toolbox works on its own movie copy without shared state, so all are.
bool DXComponentIsThreadSafe(std::uint32_t componentType, std::uint32_t componentSubType);
