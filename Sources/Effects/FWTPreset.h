#pragma once
// One effect preset: a name, a comment and an identifier beside the values of its kind, in
// the property-list form that the factory lists, the user defaults and exported files hold
// ("ID", "PresetName", "Comment" and the kind's value keys; a key without a value is absent).
// The kinds differ only in their value keys and in the identifier of their default preset.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>

inline const QString FWTPresetIDKey = QStringLiteral("ID");
inline const QString FWTPresetNameKey = QStringLiteral("PresetName");
inline const QString FWTPresetCommentKey = QStringLiteral("Comment");

class FWTPreset {
public:
    virtual ~FWTPreset();

    // The kind's value keys, in their stored order.
    virtual QStringList valueKeys() const = 0;
    virtual QString defaultIdentifier() const = 0;
    // A new preset of the same kind from a dictionary.
    virtual std::shared_ptr<FWTPreset> makePreset(const QVariantMap& dictionary) const = 0;

    bool isDefaultPreset() const { return m_identifier == defaultIdentifier(); }
    // Every property, common ones included, from the dictionary; a missing key clears it.
    void updatePropertiesWithDictionary(const QVariantMap& dictionary);
    // All non-null properties under their keys.
    QVariantMap dictionaryRepresentation() const;

    // Dictionary-like access by key (common keys and value keys alike).
    QVariant objectForKey(const QString& key) const;
    // A null value removes the key. Keys of another kind are ignored.
    void setObject(const QVariant& value, const QString& key);

    QString identifier() const { return m_identifier; }
    void setIdentifier(const QString& identifier) { m_identifier = identifier; }
    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    QString comment() const { return m_comment; }
    void setComment(const QString& comment) { m_comment = comment; }

private:
    QString m_identifier;
    QString m_name;
    QString m_comment;
    QVariantMap m_values;
};
