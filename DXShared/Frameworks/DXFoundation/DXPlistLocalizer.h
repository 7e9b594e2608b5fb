#pragma once

// Translates every string of a property list through a strings table of a bundle: the
// presets, shortcut tables and assistant configurations stored in the resources carry
// English display texts that are looked up as keys. Dictionary keys are not translated;
// numbers, dates, data and booleans stay as they are.

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace platform {
class Bundle;
}

class DXPlistLocalizer {
public:
    // A null bundle means the main bundle.
    static QVariant localizePlist(const QVariant& plist, const QString& table, const platform::Bundle* bundle);
    static QVariantList localizeArray(const QVariantList& array, const QString& table, const platform::Bundle* bundle);
    static QVariantMap localizeDictionary(const QVariantMap& dictionary, const QString& table,
                                          const platform::Bundle* bundle);
    // The translation, or the string itself when the table has none.
    static QString localizeString(const QString& string, const QString& table, const platform::Bundle* bundle);
};
