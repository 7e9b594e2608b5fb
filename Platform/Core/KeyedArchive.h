#pragma once

#include "Error.h"
#include "PropertyList.h"

#include <QByteArray>
#include <QVariant>

#include <optional>

namespace platform {

// Bounds for decoding archives from outside.
struct KeyedArchiveLimits {
    int maxDepth = 128;                   // nested containers
    qint64 maxObjects = 200'000;          // entries of $objects
    qint64 maxValues = 1'000'000;         // decoded values, counting shared ones each time
    qint64 maxBytes = 64LL * 1024 * 1024; // archive size
};

// The keyed-archiver layout of a binary property list: {$archiver "NSKeyedArchiver",
// $version 100000, $top {root: UID}, $objects [ "$null", ... ]}, objects pointing at each
// other by UID and at class descriptions {$classname, $classes}.
//
// Values: QVariantMap (string keys) <-> NSDictionary, QVariantList <-> NSArray,
// QString <-> string, integers, reals and bools <-> numbers, QByteArray <-> data,
// QDateTime <-> NSDate, null (an invalid QVariant or nullptr) <-> NSNull. Decoding yields
// nullptr as QVariant::fromValue(nullptr).
//
// Archives arrive from files and network peers: decoding accepts only these classes (in
// their mutable and immutable names), bounds depth, object count and size, and turns
// cycles, dangling references and wrong types into an Error.
class KeyedArchive {
public:
    enum class ClassNames {
        Immutable, // NSDictionary, NSArray
        Mutable,   // NSMutableDictionary, NSMutableArray
    };

    using Limits = KeyedArchiveLimits;

    // Empty result and an Error when the value holds something that cannot be archived.
    static QByteArray archivedData(const QVariant& rootObject, ClassNames classNames = ClassNames::Immutable,
                                   Error* error = nullptr, PropertyList::Format format = PropertyList::Format::Binary);

    static std::optional<QVariant> unarchive(const QByteArray& data, Error* error = nullptr, const Limits& limits = {});
};

} // namespace platform
