#pragma once

#include "Error.h"
#include "PlistUID.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

namespace platform {

// Error domain and codes of property-list and archive failures (the values stored files and
// callers compare against).
inline const QString CocoaErrorDomain = QStringLiteral("NSCocoaErrorDomain");
enum CocoaErrorCode : qint64 {
    FileNoSuchFileError = 4,
    FileReadUnknownError = 256,
    FileReadNoSuchFileError = 260,
    FileWriteUnknownError = 512,
    PropertyListReadCorruptError = 3840,
    PropertyListReadUnknownVersionError = 3841,
    PropertyListWriteInvalidError = 3852,
    CoderReadCorruptError = 4864,
    CoderValueNotFoundError = 4865,
};

// Bounds for reading outside input.
struct PropertyListLimits {
    int maxDepth = 512;                    // nested containers
    qint64 maxValues = 8'000'000;          // values after following shared references
    qint64 maxBytes = 512LL * 1024 * 1024; // input size
};

// XML and binary property lists mapped to QVariant:
//   dict -> QVariantMap, array -> QVariantList, string -> QString, integer -> qint64
//   (quint64 when above the signed range), real -> double, bool -> bool,
//   date -> QDateTime (UTC), data -> QByteArray, UID -> PlistUID.
// The readers take outside input (files, peers): nesting, value counts and sizes are
// bounded, and anything malformed is an Error, never a crash.
class PropertyList {
public:
    enum class Format { Xml, Binary };

    using Limits = PropertyListLimits;

    // Reads either format; *format (when given) tells which one it was.
    static std::optional<QVariant> fromData(const QByteArray& data, Error* error = nullptr, Format* format = nullptr,
                                            const Limits& limits = {});
    static std::optional<QVariant> fromFile(const QString& path, Error* error = nullptr, Format* format = nullptr,
                                            const Limits& limits = {});

    // Empty result and an Error when the value holds something a property list cannot
    // (null, an unsupported type, a string with a NUL character).
    static QByteArray toData(const QVariant& value, Format format, Error* error = nullptr);
    // Writes atomically: the old file stays intact until the new one is complete.
    static bool writeToFile(const QVariant& value, const QString& path, Format format, Error* error = nullptr);

    // True for values toData accepts.
    static bool isValid(const QVariant& value);
};

} // namespace platform
