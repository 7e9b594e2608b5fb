#pragma once

// Pointers as text and back, for passing an object's address through a text channel within
// one process.

#include <QString>

#include <cstdint>

namespace Ptr {

// "0x7f..." ("%p").
QString stringWithPtr(const void* pointer);
// Skips a leading "0x" (lower-case x only) and reads hexadecimal digits up to the first
// other character; 0 for a null or empty text.
std::uintptr_t ptrValue(const QString& text);

} // namespace Ptr
