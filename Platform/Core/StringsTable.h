#pragma once

#include "Error.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace platform {

// Parser of strings tables, the `"key" = "value";` files under Resources/English.lproj/.
// Keys and values are quoted strings (escapes \" \\ \n \t \r \' and \Uxxxx / \uxxxx) or bare
// words (letters, digits, "_", ".", "-", ":", "/", "$"); `"key";` maps the key to itself;
// /* */ and // comments are skipped. Files are UTF-8, or UTF-16 with a byte-order mark.
class StringsTable {
public:
    using Entries = QHash<QString, QString>;

    static std::optional<Entries> parse(const QByteArray& bytes, Error* error = nullptr);
    static std::optional<Entries> fromFile(const QString& path, Error* error = nullptr);
};

} // namespace platform
