/*
 * Converts a preset to and from its property-list dictionary. Keyed reads and writes go through a
 * full round trip: setObject builds the whole dictionary, edits it, and parses it back into the
 * properties.
 */
#include "FWTPreset.h"

FWTPreset::~FWTPreset() = default;

void FWTPreset::updatePropertiesWithDictionary(const QVariantMap& dictionary) {
    m_identifier = dictionary.value(FWTPresetIDKey).toString();
    m_name = dictionary.value(FWTPresetNameKey).toString();
    m_comment = dictionary.value(FWTPresetCommentKey).toString();
    // Values are cleared first so that a key missing from the dictionary ends up absent. Only the
    // kind's valueKeys are copied, so any other key is dropped.
    m_values.clear();
    for (const QString& key : valueKeys()) {
        const QVariant value = dictionary.value(key);
        if (value.isValid() && !value.isNull())
            m_values.insert(key, value);
    }
}

QVariantMap FWTPreset::dictionaryRepresentation() const {
    // The common properties are inserted after the values, so they overwrite a value key of the
    // same name.
    QVariantMap dictionary = m_values;
    if (!m_identifier.isNull())
        dictionary.insert(FWTPresetIDKey, m_identifier);
    if (!m_name.isNull())
        dictionary.insert(FWTPresetNameKey, m_name);
    if (!m_comment.isNull())
        dictionary.insert(FWTPresetCommentKey, m_comment);
    return dictionary;
}

QVariant FWTPreset::objectForKey(const QString& key) const { return dictionaryRepresentation().value(key); }

void FWTPreset::setObject(const QVariant& value, const QString& key) {
    QVariantMap dictionary = dictionaryRepresentation();
    if (value.isValid() && !value.isNull())
        dictionary.insert(key, value);
    else
        dictionary.remove(key);
    // Reparsing drops keys outside valueKeys, which is how keys of another kind get ignored.
    // Common keys are read back too, so setting "ID" changes the identifier.
    updatePropertiesWithDictionary(dictionary);
}
