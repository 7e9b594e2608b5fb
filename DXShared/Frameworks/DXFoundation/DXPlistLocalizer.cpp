/*
 * Walks a property-list value recursively and replaces each string leaf with its translation from
 * a bundle's strings table, building new lists and maps on the way. The three public entry points
 * start the walk at depth zero. localizeList and localizeMap add one level per container, and
 * localize stops descending past kMaximumDepth. Map keys are copied unchanged.
 */
#include "DXPlistLocalizer.h"

#include "Bundle.h"

namespace {

// Property lists from the resources are shallow; the bound only keeps a damaged or
// self-referencing structure from exhausting the stack.
constexpr int kMaximumDepth = 256;

// Declared ahead because localizeList and localizeMap call it, and it calls them back for nested
// containers.
QVariant localize(const QVariant& value, const QString& table, const platform::Bundle* bundle, int depth);

QVariantList localizeList(const QVariantList& list, const QString& table, const platform::Bundle* bundle, int depth) {
    QVariantList out;
    out.reserve(list.size());
    for (const QVariant& item : list)
        out << localize(item, table, bundle, depth + 1);
    return out;
}

QVariantMap localizeMap(const QVariantMap& map, const QString& table, const platform::Bundle* bundle, int depth) {
    QVariantMap out;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out.insert(it.key(), localize(it.value(), table, bundle, depth + 1));
    return out;
}

QVariant localize(const QVariant& value, const QString& table, const platform::Bundle* bundle, int depth) {
    // Past the bound the whole remaining subtree comes back untranslated rather than cut off.
    if (depth > kMaximumDepth)
        return value;
    switch (value.typeId()) {
    case QMetaType::QVariantList:
    // A QStringList is read through toList, so a translated string list comes back as a
    // QVariantList of strings, not as a QStringList.
    case QMetaType::QStringList:
        return localizeList(value.toList(), table, bundle, depth);
    case QMetaType::QVariantMap:
        return localizeMap(value.toMap(), table, bundle, depth);
    case QMetaType::QString:
        return DXPlistLocalizer::localizeString(value.toString(), table, bundle);
    default:
        return value;
    }
}

} // namespace

QVariant DXPlistLocalizer::localizePlist(const QVariant& plist, const QString& table, const platform::Bundle* bundle) {
    return localize(plist, table, bundle, 0);
}

QVariantList DXPlistLocalizer::localizeArray(const QVariantList& array, const QString& table,
                                             const platform::Bundle* bundle) {
    return localizeList(array, table, bundle, 0);
}

QVariantMap DXPlistLocalizer::localizeDictionary(const QVariantMap& dictionary, const QString& table,
                                                 const platform::Bundle* bundle) {
    return localizeMap(dictionary, table, bundle, 0);
}

QString DXPlistLocalizer::localizeString(const QString& string, const QString& table, const platform::Bundle* bundle) {
    if (!bundle)
        bundle = platform::Bundle::mainBundle();
    // An empty string is never used as a lookup key. With no main bundle either, every string
    // passes through unchanged.
    if (!bundle || string.isEmpty())
        return string;
    // The text serves as both key and default, so a missing entry yields the original text.
    return bundle->localizedString(string, string, table);
}
