/*
 * Produces fresh random UUID text through QUuid, without braces and upper-cased.
 */
#include "UUID.h"

#include <QUuid>

namespace UUID {

QString UUIDString() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

} // namespace UUID
