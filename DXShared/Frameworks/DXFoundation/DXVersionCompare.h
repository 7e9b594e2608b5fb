#pragma once

// Comparison of dotted version strings with development suffixes: d (development) < a
// (alpha) < b (beta) < fc = rc (release candidates) < none, then the number after the
// suffix (2.0b3 < 2.0b10). Null strings sort first.

#include <QString>

namespace DXVersionCompare {

// -1 when first is older than second, 1 when newer, 0 when equal.
int compareVersion(const QString& first, const QString& second);
// With ignoreLetters, letters are first trimmed from both ends of each whole string
// ("v2.1b" compares as "2.1").
int compareVersion(const QString& first, const QString& second, bool ignoreLetters);

} // namespace DXVersionCompare
