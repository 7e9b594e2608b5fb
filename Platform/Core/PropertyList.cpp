/*
 * Converts property lists between bytes and QVariant trees through libplist. Reading runs in a
 * fixed order: size checks, then PlistStructureCheck's iterative scan of the raw bytes, then the
 * libplist parse, then Reader walks the parsed node tree into QVariants while counting values and
 * depth. Writing goes the other way: Writer builds a libplist node tree from the QVariant, which
 * toData encodes and writeToFile saves through QSaveFile. Reader and Writer keep the failure that
 * stopped them as an Error, which the public functions hand to the caller. Integers above the
 * signed range and dates outside 32-bit seconds go through the XML text of a single node.
 */
#include "PropertyList.h"

#include "PlistStructureCheck.h"

#include <plist/plist.h>

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QTimeZone>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

namespace platform {

namespace {

// Owns a libplist node tree; freeing the root releases the children attached to it, which is why
// children are handed over with release() once attached.
struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// Owns buffers that libplist hands back for the caller to release (serialized output, dictionary
// keys); they are released with std::free.
struct MallocFree {
    void operator()(char* p) const { std::free(p); }
};
using MallocPtr = std::unique_ptr<char, MallocFree>;

// Zero point of property-list dates: seconds count from midnight UTC on 1 January 2001. The static
// is built once, on first use.
const QDateTime& referenceDate() {
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return date;
}

// Every read failure shares the corrupt-data code; only the description tells the causes apart.
Error readError(const QString& reason) {
    return Error::withDescription(CocoaErrorDomain, PropertyListReadCorruptError,
                                  QStringLiteral("The property list could not be read: %1.").arg(reason));
}

Error writeError(const QString& reason) {
    return Error::withDescription(CocoaErrorDomain, PropertyListWriteInvalidError,
                                  QStringLiteral("The value cannot be written as a property list: %1.").arg(reason));
}

// Serializes one node as a complete XML document; an encoder failure yields an empty array, which
// elementText then treats as a missing element.
QByteArray nodeAsXml(plist_t node) {
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(node, &xml, &length);
    MallocPtr owner(xml);
    return xml ? QByteArray(xml, int(length)) : QByteArray();
}

// libplist 2.2 has no public way to create or tell apart integers above the signed 64-bit
// range and dates beyond 32-bit seconds, though its parsers and writers keep both. For those
// rare values we go through the XML text of the single value.
PlistPtr nodeFromXmlElement(const QByteArray& element) {
    // Wraps one element in a full plist document so the XML parser accepts it; the result is null
    // when the text does not parse.
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">" + element + "</plist>";
    plist_t node = nullptr;
    plist_from_xml(xml.constData(), uint32_t(xml.size()), &node);
    return PlistPtr(node);
}

// Returns the trimmed text between the first <tag> and the following </tag> in the node's XML, or
// an empty array when either is absent. For a node written as <integer>-1</integer> the result is
// "-1".
QByteArray elementText(plist_t node, const char* tag) {
    const QByteArray xml = nodeAsXml(node);
    const QByteArray open = QByteArray("<") + tag + ">";
    const QByteArray close = QByteArray("</") + tag + ">";
    const int start = xml.indexOf(open);
    const int stop = xml.indexOf(close, start);
    if (start < 0 || stop < 0) {
        return {};
    }
    return xml.mid(start + open.size(), stop - start - open.size()).trimmed();
}

// Converts a parsed node tree into QVariants depth first. One Reader serves one document: m_values
// keeps counting across the whole recursion, so maxValues bounds the total number of nodes,
// containers included, not the size of any single container.
class Reader {
public:
    explicit Reader(const PropertyList::Limits& limits) : m_limits(limits) {}

    // Depth 0 is the root; with maxDepth 512 a node at depth 513 fails. The first failure sets
    // m_error and returns nullopt, which every caller up the chain passes on without reading
    // further.
    std::optional<QVariant> read(plist_t node, int depth) {
        if (depth > m_limits.maxDepth) {
            return fail(QStringLiteral("nested too deeply"));
        }
        if (++m_values > m_limits.maxValues) {
            return fail(QStringLiteral("too many values"));
        }
        switch (plist_get_node_type(node)) {
        case PLIST_DICT: {
            QVariantMap map;
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            // The iterator is a plain heap block, released with std::free on every return path.
            std::unique_ptr<void, decltype(&std::free)> iterOwner(it, &std::free);
            for (;;) {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, it, &key, &item);
                // The key is owned here and freed on every path, including the break and the early
                // return below.
                MallocPtr keyOwner(key);
                // A null item marks the end of the dictionary.
                if (!item) {
                    break;
                }
                auto value = read(item, depth + 1);
                if (!value) {
                    return std::nullopt;
                }
                // QVariantMap::insert replaces an existing entry, so a key that appears twice
                // keeps its later value.
                map.insert(QString::fromUtf8(key ? key : ""), *value);
            }
            // XML spells a UID as a dictionary with the single key CF$UID.
            if (map.size() == 1) {
                // Only a non-negative qint64 under CF$UID becomes a PlistUID, e.g. {CF$UID: 7}
                // gives PlistUID{7}. Any other single-key dictionary, or a negative or non-integer
                // value, stays a map.
                const QVariant uid = map.value(QStringLiteral("CF$UID"));
                if (uid.metaType().id() == QMetaType::LongLong && uid.toLongLong() >= 0) {
                    return QVariant::fromValue(PlistUID{quint64(uid.toLongLong())});
                }
            }
            return QVariant(map);
        }
        case PLIST_ARRAY: {
            QVariantList list;
            const uint32_t count = plist_array_get_size(node);
            list.reserve(qsizetype(count));
            // Iterate: libplist finds an item by index by walking its list of children.
            plist_array_iter it = nullptr;
            plist_array_new_iter(node, &it);
            std::unique_ptr<void, decltype(&std::free)> iterOwner(it, &std::free);
            for (;;) {
                plist_t item = nullptr;
                plist_array_next_item(node, it, &item);
                if (!item) {
                    break;
                }
                auto value = read(item, depth + 1);
                if (!value) {
                    return std::nullopt;
                }
                list.append(*value);
            }
            return QVariant(list);
        }
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return QVariant(b != 0);
        }
        case PLIST_UINT: {
            uint64_t u = 0;
            plist_get_uint_val(node, &u);
            // Integers come back as an unsigned 64-bit pattern. Above the signed maximum that is
            // either a genuine large unsigned integer or a negative number, so the element text
            // decides. <integer>-1</integer> gives 0xFFFFFFFFFFFFFFFF with a leading '-', and
            // becomes qint64 -1. 18446744073709551615 has no sign and stays quint64.
            if (u > uint64_t(std::numeric_limits<qint64>::max()) && !elementText(node, "integer").startsWith('-')) {
                return QVariant::fromValue(quint64(u));
            }
            return QVariant::fromValue(qint64(u));
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return QVariant(d);
        }
        case PLIST_STRING: {
            uint64_t length = 0;
            // The stored length is used instead of searching for a terminating NUL.
            const char* text = plist_get_string_ptr(node, &length);
            return QVariant(QString::fromUtf8(text ? text : "", qsizetype(length)));
        }
        case PLIST_DATA: {
            uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(node, &length);
            return QVariant(QByteArray(bytes ? bytes : "", qsizetype(length)));
        }
        case PLIST_DATE: {
            int32_t sec = 0;
            int32_t usec = 0;
            plist_get_date_val(node, &sec, &usec);
            // The two extreme int32 second counts stand for a date that did not fit 32 bits, so
            // the exact value is recovered from the ISO text of the <date> element. The writer
            // sends both extremes through that same text path.
            if (sec == std::numeric_limits<int32_t>::min() || sec == std::numeric_limits<int32_t>::max()) {
                const QDateTime date =
                    QDateTime::fromString(QString::fromLatin1(elementText(node, "date")), Qt::ISODate);
                if (!date.isValid()) {
                    return fail(QStringLiteral("a date out of range"));
                }
                return QVariant(date.toUTC());
            }
            // Seconds plus microseconds from the reference date, truncated to milliseconds: sec -2
            // with usec 500000 gives -2000 + 500 = -1500 ms, i.e. 2000-12-31T23:59:58.5Z.
            return QVariant(referenceDate().addMSecs(qint64(sec) * 1000 + usec / 1000));
        }
        case PLIST_UID: {
            uint64_t u = 0;
            plist_get_uid_val(node, &u);
            return QVariant::fromValue(PlistUID{u});
        }
        default:
            // A node type not handled above fails the whole read rather than being dropped.
            return fail(QStringLiteral("an unknown value type"));
        }
    }

    const Error& error() const { return m_error; }

private:
    std::optional<QVariant> fail(const QString& reason) {
        m_error = readError(reason);
        return std::nullopt;
    }

    PropertyList::Limits m_limits;
    qint64 m_values = 0;
    Error m_error;
};

// Writer takes no Limits; this fixed bound stops recursion on deeply nested values, so a container
// at depth 513 fails.
constexpr int MaxWriteDepth = 512;

// Builds a libplist node tree from a QVariant depth first. A child is attached with release() only
// after it was fully built, so on a failure the partly built tree is freed by its PlistPtr and
// m_error holds the reason.
class Writer {
public:
    PlistPtr write(const QVariant& value, int depth) {
        if (depth > MaxWriteDepth) {
            return fail(QStringLiteral("nested too deeply"));
        }
        switch (value.metaType().id()) {
        case QMetaType::QVariantMap: {
            const QVariantMap map = value.toMap();
            return writeDict(map.constKeyValueBegin(), map.constKeyValueEnd(), depth);
        }
        case QMetaType::QVariantHash: {
            const QVariantHash hash = value.toHash();
            return writeDict(hash.constKeyValueBegin(), hash.constKeyValueEnd(), depth);
        }
        case QMetaType::QVariantList:
        // A QStringList converts through toList, so it is written as an array of strings.
        case QMetaType::QStringList: {
            PlistPtr array(plist_new_array());
            for (const QVariant& item : value.toList()) {
                PlistPtr child = write(item, depth + 1);
                if (!child) {
                    return nullptr;
                }
                plist_array_append_item(array.get(), child.release());
            }
            return array;
        }
        case QMetaType::Bool:
            return PlistPtr(plist_new_bool(value.toBool() ? 1 : 0));
        case QMetaType::Int:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::Char:
        case QMetaType::SChar:
            // Signed integers are stored as their 64-bit two's-complement pattern, e.g. -1 as
            // 0xFFFFFFFFFFFFFFFF; the reader restores -1 from the sign in the XML text.
            return PlistPtr(plist_new_uint(uint64_t(value.toLongLong())));
        case QMetaType::UInt:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::UShort:
        case QMetaType::UChar: {
            const quint64 u = value.toULongLong();
            // Only values above the signed maximum take the XML route described at
            // nodeFromXmlElement; smaller ones use plist_new_uint directly.
            if (u > quint64(std::numeric_limits<qint64>::max())) {
                return PlistPtr(nodeFromXmlElement("<integer>" + QByteArray::number(u) + "</integer>").release());
            }
            return PlistPtr(plist_new_uint(u));
        }
        case QMetaType::Double:
        case QMetaType::Float:
            return PlistPtr(plist_new_real(value.toDouble()));
        case QMetaType::QString: {
            const QString text = value.toString();
            // plist_new_string takes a NUL-terminated C string, so text after an embedded NUL
            // would be cut off; such a string is refused instead.
            if (text.contains(QChar(0))) {
                return fail(QStringLiteral("a string holds a NUL character"));
            }
            return PlistPtr(plist_new_string(text.toUtf8().constData()));
        }
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            return PlistPtr(plist_new_data(bytes.constData(), uint64_t(bytes.size())));
        }
        case QMetaType::QDateTime:
            return writeDate(value.toDateTime());
        default:
            // PlistUID is a user type with no fixed id in the switch, so it is recognised here by
            // its registered metatype.
            if (value.metaType() == QMetaType::fromType<PlistUID>()) {
                return PlistPtr(plist_new_uid(value.value<PlistUID>().value));
            }
            // An invalid QVariant and a nullptr_t value both mean null, which has no property-list
            // form.
            if (!value.isValid() || value.metaType() == QMetaType::fromType<std::nullptr_t>()) {
                return fail(QStringLiteral("property lists have no null value"));
            }
            return fail(QStringLiteral("values of type %1 are not supported")
                            .arg(QString::fromLatin1(value.metaType().name())));
        }
    }

    const Error& error() const { return m_error; }

private:
    // Serves QVariantMap and QVariantHash through their key-value iterators; keys are inserted in
    // iteration order, which for a hash is unspecified. Keys are passed as C strings, hence the
    // NUL check as for string values.
    template <typename It>
    PlistPtr writeDict(It begin, It end, int depth) {
        PlistPtr dict(plist_new_dict());
        for (It it = begin; it != end; ++it) {
            const QString& key = (*it).first;
            if (key.contains(QChar(0))) {
                return fail(QStringLiteral("a key holds a NUL character"));
            }
            PlistPtr child = write((*it).second, depth + 1);
            if (!child) {
                return nullptr;
            }
            plist_dict_set_item(dict.get(), key.toUtf8().constData(), child.release());
        }
        return dict;
    }

    PlistPtr writeDate(const QDateTime& date) {
        if (!date.isValid()) {
            return fail(QStringLiteral("an invalid date"));
        }
        const qint64 ms = referenceDate().msecsTo(date);
        // Splits the millisecond offset into whole seconds rounded toward minus infinity and a
        // non-negative microsecond rest: ms -1500 gives sec -2 and usec 500000; ms 1500 gives sec
        // 1 and usec 500000.
        const qint64 sec = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        const qint64 usec = (ms - sec * 1000) * 1000;
        // Strict bounds leave the two extreme int32 values to the reader's out-of-range case;
        // those and anything beyond are written as ISO text.
        if (sec > std::numeric_limits<int32_t>::min() && sec < std::numeric_limits<int32_t>::max()) {
            return PlistPtr(plist_new_date(int32_t(sec), int32_t(usec)));
        }
        const QByteArray iso = date.toUTC().toString(Qt::ISODate).toLatin1();
        PlistPtr node = nodeFromXmlElement("<date>" + iso + "</date>");
        // The XML parser rejecting the date text is reported as an out-of-range date.
        if (!node) {
            return fail(QStringLiteral("a date out of range"));
        }
        return node;
    }

    PlistPtr fail(const QString& reason) {
        m_error = writeError(reason);
        return nullptr;
    }

    Error m_error;
};

} // namespace

// Cheap size checks run first, then the iterative shape scan, and only then libplist, whose parser
// recurses per nesting level. A "bplist" prefix selects the binary path; anything else is treated
// as XML.
std::optional<QVariant> PropertyList::fromData(const QByteArray& data, Error* error, Format* format,
                                               const Limits& limits) {
    if (data.isEmpty()) {
        setError(error, readError(QStringLiteral("it is empty")));
        return std::nullopt;
    }
    // libplist takes a 32-bit length, so larger inputs are refused even when maxBytes would allow
    // them.
    if (data.size() > limits.maxBytes || quint64(data.size()) > std::numeric_limits<uint32_t>::max()) {
        setError(error, readError(QStringLiteral("it is too large")));
        return std::nullopt;
    }
    const bool binary = data.startsWith("bplist");
    QString why;
    const bool shapeOk = binary ? PlistStructureCheck::checkBinary(data, limits.maxDepth, limits.maxValues, &why)
                                : PlistStructureCheck::checkXml(data, limits.maxDepth, &why);
    if (!shapeOk) {
        setError(error, readError(why));
        return std::nullopt;
    }
    plist_t root = nullptr;
    if (binary) {
        plist_from_bin(data.constData(), uint32_t(data.size()), &root);
    } else {
        plist_from_xml(data.constData(), uint32_t(data.size()), &root);
    }
    // The tree is owned before the null check so that it is freed on every path after the parse.
    PlistPtr owner(root);
    if (!root) {
        setError(error, readError(binary ? QStringLiteral("the binary layout is malformed")
                                         : QStringLiteral("the XML is malformed")));
        return std::nullopt;
    }
    Reader reader(limits);
    auto value = reader.read(root, 0);
    if (!value) {
        setError(error, reader.error());
        return std::nullopt;
    }
    // *format is written only on success.
    if (format) {
        *format = binary ? Format::Binary : Format::Xml;
    }
    return value;
}

std::optional<QVariant> PropertyList::fromFile(const QString& path, Error* error, Format* format,
                                               const Limits& limits) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that exists but cannot be opened counts as a read error; a missing one as no such
        // file.
        const qint64 code = file.exists() ? FileReadUnknownError : FileReadNoSuchFileError;
        Error e = Error::withDescription(
            CocoaErrorDomain, code,
            QStringLiteral("The file \u201c%1\u201d couldn\u2019t be opened: %2.").arg(path, file.errorString()));
        e.setUserInfoValue(FilePathErrorKey, path);
        setError(error, e);
        return std::nullopt;
    }
    // Checked before readAll so that an oversized file is never loaded; fromData checks again
    // against the bytes actually read.
    if (file.size() > limits.maxBytes) {
        setError(error, readError(QStringLiteral("it is too large")));
        return std::nullopt;
    }
    Error readFailure;
    auto value = fromData(file.readAll(), &readFailure, format, limits);
    if (!value) {
        // The path is added to whichever error fromData produced, so callers can tell which file
        // failed.
        readFailure.setUserInfoValue(FilePathErrorKey, path);
        setError(error, readFailure);
    }
    return value;
}

QByteArray PropertyList::toData(const QVariant& value, Format format, Error* error) {
    Writer writer;
    PlistPtr root = writer.write(value, 0);
    if (!root) {
        setError(error, writer.error());
        return {};
    }
    char* out = nullptr;
    uint32_t length = 0;
    if (format == Format::Binary) {
        plist_to_bin(root.get(), &out, &length);
    } else {
        plist_to_xml(root.get(), &out, &length);
    }
    MallocPtr owner(out);
    // Null or zero-length output counts as failure, so a successful result is never empty;
    // writeToFile relies on that to detect failure.
    if (!out || length == 0) {
        setError(error, writeError(QStringLiteral("the encoder failed")));
        return {};
    }
    return QByteArray(out, qsizetype(length));
}

bool PropertyList::writeToFile(const QVariant& value, const QString& path, Format format, Error* error) {
    const QByteArray data = toData(value, format, error);
    if (data.isEmpty()) {
        return false;
    }
    QSaveFile file(path);
    // When opening or writing fails, commit() is skipped, and QSaveFile discards its temporary
    // file without touching the target.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        Error e = Error::withDescription(
            CocoaErrorDomain, FileWriteUnknownError,
            QStringLiteral("The file \u201c%1\u201d couldn\u2019t be saved: %2.").arg(path, file.errorString()));
        e.setUserInfoValue(FilePathErrorKey, path);
        return setError(error, e);
    }
    return true;
}

// Builds and discards the full node tree, so it costs as much as a conversion and rejects exactly
// what Writer rejects; encoder failures are not checked.
bool PropertyList::isValid(const QVariant& value) {
    Writer writer;
    return writer.write(value, 0) != nullptr;
}

} // namespace platform
