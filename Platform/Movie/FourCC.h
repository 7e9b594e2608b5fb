#pragma once

#include <QString>

#include <cstdint>

namespace moviekit {

// A four-character code: the first character in the most significant byte, as atoms, media
// types, sample formats and user-data types are written in the file.
using FourCC = uint32_t;

constexpr FourCC fourCC(const char (&text)[5]) {
    return (FourCC(uint8_t(text[0])) << 24) | (FourCC(uint8_t(text[1])) << 16) | (FourCC(uint8_t(text[2])) << 8)
           | FourCC(uint8_t(text[3]));
}

// The four characters as text, bytes above 0x7f taken as Latin-1 (so 0xA9 reads "©").
QString fourCCString(FourCC code);

// The code of a four-character Latin-1 text ("©swr" gives 0xA9737772); 0 when the text is not
// four characters long.
FourCC fourCCFromString(const QString& text);

// Media types and formats used throughout the toolbox.
namespace MediaType {
inline constexpr FourCC Video = fourCC("vide");
inline constexpr FourCC Sound = fourCC("soun");
inline constexpr FourCC TimeCode = fourCC("tmcd");
} // namespace MediaType

} // namespace moviekit
