/*
 * Compares two dictionaries by their "Order" value, read as a double, so they can be sorted. A
 * dictionary without the key sorts before one that has it.
 */
#include "OrderingComparator.h"

namespace OrderingComparator {

int compareWithOrderFromDictionary(const QVariantMap& receiver, const QVariantMap& other) {
    static const QString OrderKey = QStringLiteral("Order");
    const bool mine = receiver.contains(OrderKey);
    const bool theirs = other.contains(OrderKey);
    if (!mine && !theirs) {
        return 0;
    }
    if (!mine) {
        return -1;
    }
    if (!theirs) {
        return 1;
    }
    // Both keys are present here. A value that does not convert to a number reads as 0.
    const double a = receiver.value(OrderKey).toDouble();
    const double b = other.value(OrderKey).toDouble();
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace OrderingComparator
