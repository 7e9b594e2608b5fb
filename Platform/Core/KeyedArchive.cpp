/*
 * Converts between plain Qt values and keyed archives: property lists whose flat object table
 * holds the values, with containers pointing to their members by UID. Encoder walks a value
 * depth-first, reserving a table slot for each container before its members and sharing equal
 * strings and class descriptions. archivedData() wraps the table in the archive header and
 * serializes it through PropertyList. unarchive() checks the size, header, version and table, and
 * then Decoder resolves the root reference recursively. Decoder admits only a fixed set of class
 * names and enforces the depth, value-count and self-reference limits, counting a reused object
 * wherever it appears.
 */
#include "KeyedArchive.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace platform {

namespace {

// Decoding compares against these exact strings, so changing one makes existing archives
// unreadable.
const QString ArchiverKey = QStringLiteral("$archiver");
const QString VersionKey = QStringLiteral("$version");
const QString TopKey = QStringLiteral("$top");
const QString ObjectsKey = QStringLiteral("$objects");
const QString ClassKey = QStringLiteral("$class");
const QString ClassNameKey = QStringLiteral("$classname");
const QString ClassesKey = QStringLiteral("$classes");
// Slot 0 of the object table holds this marker, and a reference to UID 0 decodes as null.
const QString NullObject = QStringLiteral("$null");
const QString RootKey = QStringLiteral("root");
const QString ArchiverName = QStringLiteral("NSKeyedArchiver");
constexpr qint64 ArchiveVersion = 100000;

const QString KeysKey = QStringLiteral("NS.keys");
const QString ObjectsListKey = QStringLiteral("NS.objects");
const QString StringKey = QStringLiteral("NS.string");
const QString DataKey = QStringLiteral("NS.data");
const QString TimeKey = QStringLiteral("NS.time");

// Dates are stored as seconds from this UTC moment. It is a function-local static, so it is built
// on first use.
const QDateTime& referenceDate() {
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return date;
}

Error corrupt(const QString& reason) {
    return Error::withDescription(CocoaErrorDomain, CoderReadCorruptError,
                                  QStringLiteral("The archive could not be read: %1.").arg(reason));
}

// Used both to accept values for encoding and to check decoded integers and the version, whatever
// integer type the property-list reader produced.
bool isIntegerType(int id) {
    switch (id) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isUid(const QVariant& v) { return v.metaType() == QMetaType::fromType<PlistUID>(); }

class Encoder {
public:
    // Slot 0 is the null marker, so the first real object gets UID 1.
    explicit Encoder(KeyedArchive::ClassNames names) : m_mutable(names == KeyedArchive::ClassNames::Mutable) {
        m_objects.append(NullObject);
    }

    std::optional<PlistUID> encode(const QVariant& value, int depth) {
        // Depth grows with each container level and with each dictionary key. Past 512 the encode
        // fails instead of recursing further.
        if (depth > 512) {
            return fail(QStringLiteral("nested too deeply"));
        }
        const int id = value.metaType().id();
        if (id == QMetaType::QVariantMap || id == QMetaType::QVariantHash) {
            // The slot is reserved now and filled in once the key and object UID lists are
            // complete; members encoded meanwhile take later slots.
            const qsizetype slot = reserve();
            QVariantList keys;
            QVariantList objects;
            // A hash is copied into a QVariantMap first, so keys are written in sorted order
            // either way.
            const QVariantMap map = id == QMetaType::QVariantMap ? value.toMap() : toMap(value.toHash());
            for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
                // Keys go through encode() too, so a key equal to a string value shares its slot.
                auto key = encode(it.key(), depth + 1);
                // The value is skipped when its key failed. Either failure abandons the whole
                // archive with m_error set.
                auto object = key ? encode(it.value(), depth + 1) : std::nullopt;
                if (!object) {
                    return std::nullopt;
                }
                keys.append(QVariant::fromValue(*key));
                objects.append(QVariant::fromValue(*object));
            }
            // In mutable mode the mutable class is named first. The first name is what classUid()
            // shares descriptions by.
            const QStringList classes = m_mutable ? QStringList{"NSMutableDictionary", "NSDictionary", "NSObject"}
                                                  : QStringList{"NSDictionary", "NSObject"};
            m_objects[slot] = QVariantMap{{KeysKey, keys}, {ObjectsListKey, objects}, {ClassKey, classUid(classes)}};
            return PlistUID{quint64(slot)};
        }
        if (id == QMetaType::QVariantList || id == QMetaType::QStringList) {
            const qsizetype slot = reserve();
            QVariantList objects;
            for (const QVariant& item : value.toList()) {
                auto object = encode(item, depth + 1);
                if (!object) {
                    return std::nullopt;
                }
                objects.append(QVariant::fromValue(*object));
            }
            const QStringList classes =
                m_mutable ? QStringList{"NSMutableArray", "NSArray", "NSObject"} : QStringList{"NSArray", "NSObject"};
            m_objects[slot] = QVariantMap{{ObjectsListKey, objects}, {ClassKey, classUid(classes)}};
            return PlistUID{quint64(slot)};
        }
        if (id == QMetaType::QString) {
            const QString text = value.toString();
            // Among values, only strings are shared by content: encoding "x" twice gives one slot
            // and two equal UIDs.
            if (auto found = m_strings.constFind(text); found != m_strings.constEnd()) {
                return PlistUID{quint64(*found)};
            }
            const qsizetype slot = append(text);
            m_strings.insert(text, slot);
            return PlistUID{quint64(slot)};
        }
        if (id == QMetaType::Bool || id == QMetaType::Double || id == QMetaType::Float || isIntegerType(id)
            || id == QMetaType::QByteArray) {
            // Scalars and byte arrays are stored inline, each in a new slot even when equal to an
            // earlier one.
            return PlistUID{quint64(append(value))};
        }
        if (id == QMetaType::QDateTime) {
            const QDateTime date = value.toDateTime();
            if (!date.isValid()) {
                return fail(QStringLiteral("an invalid date"));
            }
            // Millisecond precision as double seconds; a date one minute after the reference gives
            // 60.0.
            const double seconds = double(referenceDate().msecsTo(date)) / 1000.0;
            return PlistUID{
                quint64(append(QVariantMap{{TimeKey, seconds}, {ClassKey, classUid({"NSDate", "NSObject"})}}))};
        }
        // An invalid QVariant and a null pointer both become an object of the null class, not a
        // reference to slot 0.
        if (!value.isValid() || value.metaType() == QMetaType::fromType<std::nullptr_t>()) {
            return PlistUID{quint64(append(QVariantMap{{ClassKey, classUid({"NSNull", "NSObject"})}}))};
        }
        return fail(
            QStringLiteral("values of type %1 cannot be archived").arg(QString::fromLatin1(value.metaType().name())));
    }

    QVariantMap archive(PlistUID root) const {
        return {{ArchiverKey, ArchiverName},
                {VersionKey, ArchiveVersion},
                {TopKey, QVariantMap{{RootKey, QVariant::fromValue(root)}}},
                {ObjectsKey, m_objects}};
    }

    const Error& error() const { return m_error; }

private:
    static QVariantMap toMap(const QVariantHash& hash) {
        QVariantMap map;
        for (auto it = hash.constBegin(); it != hash.constEnd(); ++it) {
            map.insert(it.key(), it.value());
        }
        return map;
    }

    qsizetype reserve() { return append(QVariant()); }
    qsizetype append(const QVariant& v) {
        m_objects.append(v);
        return m_objects.size() - 1;
    }

    // One description object per first class name; a second dictionary reuses the first
    // description's UID instead of appending another.
    QVariant classUid(const QStringList& classes) {
        auto found = m_classes.constFind(classes.first());
        if (found == m_classes.constEnd()) {
            found = m_classes.insert(classes.first(),
                                     append(QVariantMap{{ClassNameKey, classes.first()}, {ClassesKey, classes}}));
        }
        return QVariant::fromValue(PlistUID{quint64(*found)});
    }

    // Each failure returns nullopt straight up the stack, so m_error holds the failure that
    // stopped the encode.
    std::optional<PlistUID> fail(const QString& reason) {
        m_error = Error::withDescription(CocoaErrorDomain, PropertyListWriteInvalidError,
                                         QStringLiteral("The value cannot be archived: %1.").arg(reason));
        return std::nullopt;
    }

    bool m_mutable;
    QVariantList m_objects;
    QHash<QString, qsizetype> m_strings;
    QHash<QString, qsizetype> m_classes;
    Error m_error;
};

class Decoder {
public:
    // m_inProgress and m_done are indexed by table slot, with one entry per object.
    Decoder(const QVariantList& objects, const KeyedArchive::Limits& limits)
        : m_objects(objects), m_limits(limits), m_inProgress(objects.size(), false), m_done(objects.size()) {}

    std::optional<QVariant> decode(const QVariant& reference, int depth) {
        if (!isUid(reference)) {
            return fail(QStringLiteral("an object reference is not a UID"));
        }
        const quint64 index = reference.value<PlistUID>().value;
        if (index >= quint64(m_objects.size())) {
            return fail(QStringLiteral("an object reference is out of range"));
        }
        // Slot 0 is null whatever it holds, and it is checked before the depth limit, so null
        // references never fail for depth.
        if (index == 0) {
            return QVariant::fromValue(nullptr);
        }
        if (depth > m_limits.maxDepth) {
            return fail(QStringLiteral("objects are nested too deeply"));
        }
        const qsizetype slot = qsizetype(index);
        if (const auto& done = m_done[slot]) {
            // An object referenced again: reuse it (implicitly shared), but count its
            // values and depth as if it were copied, as every consumer will see it so.
            m_values += done->values;
            // For example, a list first decoded with 3 values and height 1, referenced again at
            // depth 4, adds 3 to the count and raises the deepest level to 5.
            m_deepest = std::max(m_deepest, depth + done->height);
            if (m_values > m_limits.maxValues) {
                return fail(QStringLiteral("it holds too many values"));
            }
            if (depth + done->height > m_limits.maxDepth) {
                return fail(QStringLiteral("objects are nested too deeply"));
            }
            return done->value;
        }
        // A fresh object counts once here, before decoding; its members add their own counts
        // inside decodeObject().
        if (++m_values > m_limits.maxValues) {
            return fail(QStringLiteral("it holds too many values"));
        }
        // The slot is still on the recursion stack, so this reference closes a cycle. Without this
        // check the recursion would only stop at the depth limit.
        if (m_inProgress[slot]) {
            return fail(QStringLiteral("an object contains itself"));
        }
        const QVariant& object = m_objects.at(slot);
        const int id = object.metaType().id();
        // Scalars and strings in the table are returned as they are and are not memoized; each
        // adds one value and its own depth.
        if (id == QMetaType::QString || id == QMetaType::Bool || id == QMetaType::Double || id == QMetaType::QByteArray
            || isIntegerType(id)) {
            m_deepest = std::max(m_deepest, depth);
            return object;
        }
        // Anything else must be a dictionary describing a class instance, so a bare list or date
        // in the table is rejected.
        if (id != QMetaType::QVariantMap) {
            return fail(QStringLiteral("an object has an unexpected type"));
        }
        // valuesBefore leaves out this object's own count so that Done::values includes itself.
        // For example, if m_values is 11 after the increment and the members add 4, the result is
        // 15 - 10 = 5. m_deepest is reset to this depth so that it measures only this subtree, and
        // the outer maximum is restored afterwards.
        const qint64 valuesBefore = m_values - 1;
        const int outerDeepest = m_deepest;
        m_deepest = depth;
        m_inProgress[slot] = true;
        auto result = decodeObject(object.toMap(), depth);
        m_inProgress[slot] = false;
        if (result) {
            // Only successful results are memoized; a failure ends the whole decode anyway.
            m_done[slot] = Done{*result, m_values - valuesBefore, m_deepest - depth};
        }
        m_deepest = std::max(outerDeepest, m_deepest);
        return result;
    }

    const Error& error() const { return m_error; }

private:
    std::optional<QVariant> decodeObject(const QVariantMap& object, int depth) {
        const QString className = classNameOf(object.value(ClassKey));
        // An empty name means classNameOf() has already set the error.
        if (className.isEmpty()) {
            return std::nullopt;
        }
        // Keys and objects are parallel UID lists. Keys must decode to strings because the result
        // is a QVariantMap.
        if (className == QLatin1String("NSDictionary") || className == QLatin1String("NSMutableDictionary")) {
            const QVariant keys = object.value(KeysKey);
            const QVariant values = object.value(ObjectsListKey);
            if (keys.metaType().id() != QMetaType::QVariantList || values.metaType().id() != QMetaType::QVariantList) {
                return fail(QStringLiteral("a dictionary lacks its keys or objects"));
            }
            const QVariantList keyList = keys.toList();
            const QVariantList valueList = values.toList();
            if (keyList.size() != valueList.size()) {
                return fail(QStringLiteral("a dictionary has unequal key and object counts"));
            }
            QVariantMap map;
            for (qsizetype i = 0; i < keyList.size(); ++i) {
                auto key = decode(keyList.at(i), depth + 1);
                if (!key) {
                    return std::nullopt;
                }
                if (key->metaType().id() != QMetaType::QString) {
                    return fail(QStringLiteral("a dictionary key is not a string"));
                }
                auto value = decode(valueList.at(i), depth + 1);
                if (!value) {
                    return std::nullopt;
                }
                // A repeated key keeps the last value.
                map.insert(key->toString(), *value);
            }
            return QVariant(map);
        }
        if (className == QLatin1String("NSArray") || className == QLatin1String("NSMutableArray")) {
            const QVariant values = object.value(ObjectsListKey);
            if (values.metaType().id() != QMetaType::QVariantList) {
                return fail(QStringLiteral("an array lacks its objects"));
            }
            QVariantList list;
            for (const QVariant& reference : values.toList()) {
                auto value = decode(reference, depth + 1);
                if (!value) {
                    return std::nullopt;
                }
                list.append(*value);
            }
            return QVariant(list);
        }
        if (className == QLatin1String("NSString") || className == QLatin1String("NSMutableString")) {
            const QVariant text = object.value(StringKey);
            if (text.metaType().id() != QMetaType::QString) {
                return fail(QStringLiteral("a string object lacks its text"));
            }
            return text;
        }
        if (className == QLatin1String("NSData") || className == QLatin1String("NSMutableData")) {
            const QVariant bytes = object.value(DataKey);
            if (bytes.metaType().id() != QMetaType::QByteArray) {
                return fail(QStringLiteral("a data object lacks its bytes"));
            }
            return bytes;
        }
        if (className == QLatin1String("NSDate")) {
            const QVariant time = object.value(TimeKey);
            const int id = time.metaType().id();
            if (id != QMetaType::Double && !isIntegerType(id)) {
                return fail(QStringLiteral("a date lacks its time"));
            }
            // Integer times are accepted and read as seconds. Rounding to whole milliseconds turns
            // 1.0004 seconds into 1000 ms after the reference.
            const double seconds = time.toDouble();
            // About ±290 million years keeps the millisecond count inside qint64.
            if (!std::isfinite(seconds) || std::fabs(seconds) > 9.0e15) {
                return fail(QStringLiteral("a date is out of range"));
            }
            return QVariant(referenceDate().addMSecs(qint64(std::llround(seconds * 1000.0))));
        }
        if (className == QLatin1String("NSNull")) {
            return QVariant::fromValue(nullptr);
        }
        // Any other class name fails the whole decode, so only the classes handled above can
        // appear in the result.
        return fail(QStringLiteral("the class %1 is not allowed").arg(className));
    }

    // A class reference must point past slot 0 to a dictionary with a non-empty string under
    // $classname; the $classes list is not consulted.
    QString classNameOf(const QVariant& reference) {
        if (!isUid(reference)) {
            fail(QStringLiteral("an object has no class"));
            return {};
        }
        const quint64 index = reference.value<PlistUID>().value;
        if (index == 0 || index >= quint64(m_objects.size())) {
            fail(QStringLiteral("a class reference is out of range"));
            return {};
        }
        const QVariant& description = m_objects.at(qsizetype(index));
        const QVariant name = description.metaType().id() == QMetaType::QVariantMap
                                  ? description.toMap().value(ClassNameKey)
                                  : QVariant();
        if (name.metaType().id() != QMetaType::QString || name.toString().isEmpty()) {
            fail(QStringLiteral("a class description lacks its name"));
            return {};
        }
        return name.toString();
    }

    std::optional<QVariant> fail(const QString& reason) {
        m_error = corrupt(reason);
        return std::nullopt;
    }

    // Refers to the caller's list, so a Decoder must not outlive the object table it was given.
    const QVariantList& m_objects;
    KeyedArchive::Limits m_limits;
    QList<bool> m_inProgress;
    struct Done {
        QVariant value;
        qint64 values; // values inside, itself included
        int height;    // levels below it
    };
    std::vector<std::optional<Done>> m_done;
    // Running count of the values decoded, shared references included, checked against maxValues.
    qint64 m_values = 0;
    // Deepest level reached in the subtree currently being decoded.
    int m_deepest = 0;
    Error m_error;
};

} // namespace

QByteArray KeyedArchive::archivedData(const QVariant& rootObject, ClassNames classNames, Error* error,
                                      PropertyList::Format format) {
    // Encoding is done first, and the table is serialized only if it succeeds. On failure the
    // result is empty data with the encoder's error; otherwise the caller's error pointer is
    // passed on to PropertyList::toData.
    Encoder encoder(classNames);
    const auto root = encoder.encode(rootObject, 0);
    if (!root) {
        setError(error, encoder.error());
        return {};
    }
    return PropertyList::toData(encoder.archive(*root), format, error);
}

std::optional<QVariant> KeyedArchive::unarchive(const QByteArray& data, Error* error, const Limits& limits) {
    // The byte limit is checked before parsing and also handed to the property-list parser.
    if (data.size() > limits.maxBytes) {
        setError(error, corrupt(QStringLiteral("it is too large")));
        return std::nullopt;
    }
    PropertyList::Limits plistLimits;
    // The archive itself is flat: $objects inside the top dictionary, references inside
    // objects, and class descriptions, a handful of levels.
    plistLimits.maxDepth = 8;
    // For example, a maxObjects of 1000 allows the parser 64000 values.
    plistLimits.maxValues = limits.maxObjects * 64;
    plistLimits.maxBytes = limits.maxBytes;
    Error plistError;
    const auto plist = PropertyList::fromData(data, &plistError, nullptr, plistLimits);
    if (!plist) {
        // The parser's description goes into this archive's own corruption message, and the
        // parser's error is kept as the underlying error.
        Error e = corrupt(plistError.userInfo().value(LocalizedDescriptionKey).toString());
        e.setUserInfoValue(UnderlyingErrorKey, QVariant::fromValue(plistError));
        setError(error, e);
        return std::nullopt;
    }
    if (plist->metaType().id() != QMetaType::QVariantMap) {
        setError(error, corrupt(QStringLiteral("it is not a dictionary")));
        return std::nullopt;
    }
    const QVariantMap archive = plist->toMap();
    const QVariant version = archive.value(VersionKey);
    // Both the archiver name and the version must match, and the version may arrive as any integer
    // type.
    if (archive.value(ArchiverKey) != QVariant(ArchiverName) || !isIntegerType(version.metaType().id())
        || version.toLongLong() != ArchiveVersion) {
        setError(error, corrupt(QStringLiteral("it is not a keyed archive of a known version")));
        return std::nullopt;
    }
    const QVariant objects = archive.value(ObjectsKey);
    const QVariant top = archive.value(TopKey);
    if (objects.metaType().id() != QMetaType::QVariantList || top.metaType().id() != QMetaType::QVariantMap) {
        setError(error, corrupt(QStringLiteral("it lacks its object table or top")));
        return std::nullopt;
    }
    const QVariantList objectList = objects.toList();
    // An empty table cannot hold even the null slot, so it is rejected with the oversized ones.
    if (objectList.isEmpty() || objectList.size() > limits.maxObjects) {
        setError(error, corrupt(QStringLiteral("its object table is empty or too large")));
        return std::nullopt;
    }
    const QVariantMap topMap = top.toMap();
    // A missing root is reported with a value-not-found code rather than as corruption.
    if (!topMap.contains(RootKey)) {
        Error e = Error::withDescription(CocoaErrorDomain, CoderValueNotFoundError,
                                         QStringLiteral("The archive has no root object."));
        setError(error, e);
        return std::nullopt;
    }
    Decoder decoder(objectList, limits);
    auto value = decoder.decode(topMap.value(RootKey), 0);
    if (!value) {
        // The decoder keeps its own error, and it is copied to the caller only when decoding
        // fails.
        setError(error, decoder.error());
    }
    return value;
}

} // namespace platform
