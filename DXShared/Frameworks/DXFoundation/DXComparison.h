#pragma once

// Ordering of texts as people read them: in the current locale, without regard to case or
// character width, runs of digits by their value (frame 9 before frame 10). Texts that
// differ only in case never compare equal, so sorting is stable and total.

#include <QString>

namespace DXComparison {

// -1, 0 or 1.
int caseInsensitiveNumericCompare(const QString& first, const QString& second);
// The same on the last path components.
int caseInsensitiveNumericLastPathComponentCompare(const QString& firstPath, const QString& secondPath);

} // namespace DXComparison
