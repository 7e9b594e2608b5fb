#pragma once

// URL query strings from and to dictionaries of texts.

#include <QString>
#include <QUrl>
#include <QVariantMap>

namespace QueryComponents {

// "key=value&key=value" in key order, keys and values percent-escaped as UTF-8. The
// delimiters "&", "=" and "#" inside a key or value are escaped too, so a value can never
// add or replace arguments; "?", "/", ":" and "+" stay as they are. An empty dictionary
// gives the empty string.
QString stringFromQueryComponents(const QVariantMap& components);

// The query split at "&" into key/value pairs (at the first "="), both percent-unescaped;
// pieces without "=" are skipped and a later duplicate key wins. Empty when no pair was
// found.
QVariantMap queryComponents(const QUrl& url);

} // namespace QueryComponents
