/*
 * Builds a table from pixel-aspect-ratio identifiers to display names, taken from the resource
 * file plus the built-in Automatic and Custom entries after localisation, and serves look-ups
 * through the value-transformer interface. A second transformer answers whether a value is the
 * custom setting's identifier. registerTransformers installs shared instances of both under their
 * names and makes this class creatable by its class name.
 */
#include "FWTPASPSettingIDToNameTransformer.h"

#include "DXLog.h"
#include "DXPlistLocalizer.h"
#include "FWTPASPSettings.h"
#include "LocalizedString.h"
#include "Object.h"
#include "PropertyList.h"

namespace {

const QString& unknownText() {
    // Localised once, on first use, and shared by every instance.
    static const QString text = platform::localizedString(QStringLiteral("FWTDocument"), QStringLiteral("Unknown"));
    return text;
}

} // namespace

FWTPASPSettingIDToNameTransformer::FWTPASPSettingIDToNameTransformer()
    : FWTPASPSettingIDToNameTransformer(FWTPASPSettings::resourcePath()) {}

FWTPASPSettingIDToNameTransformer::FWTPASPSettingIDToNameTransformer(const QString& resourcePath) {
    // Called only for its side effect, so the localised text is fetched at construction before any
    // look-up needs it.
    unknownText();
    loadIDToNameDefinitions(resourcePath);
}

void FWTPASPSettingIDToNameTransformer::loadIDToNameDefinitions(const QString& resourcePath) {
    // An empty path skips reading, and a missing file or a top level that is not an array leaves
    // the table empty and m_loaded false.
    const auto plist = resourcePath.isEmpty() ? std::nullopt : platform::PropertyList::fromFile(resourcePath);
    if (!plist || plist->typeId() != QMetaType::QVariantList) {
        DXLog(QStringLiteral("%s - File PixelAspectRatioSettings.plist not found, renamed?"), __func__);
        return;
    }
    QVariantList entries = plist->toList();
    // Both built-in entries are appended so their identifiers also map to names.
    entries.append(FWTPASPSettings::automaticEntry());
    entries.append(FWTPASPSettings::customEntry());
    // Localising before the names are read means the table holds display-language names.
    entries = DXPlistLocalizer::localizeArray(entries, QStringLiteral("PixelAspectRatioSettingsPlist"), nullptr);
    for (const QVariant& entry : entries) {
        const QVariantMap d = entry.toMap();
        const QString id = d.value(FWTPASPSettingIDKey).toString();
        const QString name = d.value(FWTPASPSettingNameKey).toString();
        // Entries lacking either text are skipped, and so are non-map entries, whose toMap() is
        // empty; a repeated ID keeps the last name because insert replaces.
        if (!id.isEmpty() && !name.isEmpty()) {
            m_nameDict.insert(id, name);
        }
    }
    m_loaded = true;
}

QVariant FWTPASPSettingIDToNameTransformer::transformedValue(const QVariant& value) const {
    // Until a successful load every value maps to nil, not to Unknown.
    if (platform::isNil(value) || !m_loaded) {
        return {};
    }
    // The value is looked up by its text form, and an identifier with no entry gets the localised
    // Unknown.
    return m_nameDict.value(value.toString(), unknownText());
}

void FWTPASPSettingIDToNameTransformer::registerTransformers() {
    platform::ValueTransformer::setValueTransformer(std::make_shared<FWTPASPSettingIDToNameTransformer>(),
                                                    FWTPASPIDToNameTransformerName);
    platform::ValueTransformer::setValueTransformer(std::make_shared<FWTPASPSettingIDIsCustomTransformer>(),
                                                    FWTPASPIDIsCustomTransformerName);
    registerTransformerClass();
}

void FWTPASPSettingIDToNameTransformer::registerTransformerClass() {
    platform::ValueTransformer::registerTransformerClass(QStringLiteral("FWTPASPSettingIDToNameTransformer"), [] {
        return std::make_shared<FWTPASPSettingIDToNameTransformer>();
    });
}

QVariant FWTPASPSettingIDIsCustomTransformer::transformedValue(const QVariant& value) const {
    // Only a string equal to the custom identifier gives true; anything else, nil included, gives
    // false.
    return value.typeId() == QMetaType::QString && value.toString() == FWTPASPCustomID;
}
