#pragma once

#include <QString>

namespace UUID {

// A new random UUID: 36 characters, upper-case hexadecimal with hyphens.
QString UUIDString();

} // namespace UUID
