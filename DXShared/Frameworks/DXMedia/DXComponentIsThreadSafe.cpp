/*
 * Answers yes for every component type and subtype, ignoring both arguments.
 */
#include "DXComponentIsThreadSafe.h"

bool DXComponentIsThreadSafe(std::uint32_t, std::uint32_t) { return true; }
