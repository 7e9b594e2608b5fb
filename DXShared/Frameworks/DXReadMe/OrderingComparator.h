#pragma once

#include <QVariantMap>

// Orders dictionaries by their "Order" number. Dictionaries without one come before all that
// have one; two without are equal.
namespace OrderingComparator {

// Negative when `receiver` comes first, positive when `other` does, 0 when equal.
int compareWithOrderFromDictionary(const QVariantMap& receiver, const QVariantMap& other);

} // namespace OrderingComparator
