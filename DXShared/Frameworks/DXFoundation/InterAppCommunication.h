#pragma once

// URLs that one program sends another to ask for a command: "scheme://command?arguments".

#include <QString>
#include <QUrl>
#include <QVariantMap>

namespace InterAppCommunication {

// Argument values become texts first: a URL by its full text, a number by its value,
// anything else by its description.
QUrl URLWithScheme(const QString& scheme, const QString& command, const QVariantMap& arguments);
// The text after "scheme://" up to the first "?".
QString command(const QUrl& url);
QVariantMap arguments(const QUrl& url);

} // namespace InterAppCommunication
