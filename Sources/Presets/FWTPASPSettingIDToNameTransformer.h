#pragma once
// Shows a pixel-aspect-ratio setting's identifier as its display name ("Unknown" for an
// identifier without one). Registered by the program as "FWTPASPIDToNameTransformer"; the
// preset views look it up by its class name.
#include "ValueTransformer.h"

#include <QHash>
#include <QString>

inline const QString FWTPASPIDToNameTransformerName = QStringLiteral("FWTPASPIDToNameTransformer");
inline const QString FWTPASPIDIsCustomTransformerName = QStringLiteral("FWTPASPIDIsCustomTransformer");

class FWTPASPSettingIDToNameTransformer : public platform::ValueTransformer {
public:
    // Loads the names from the main bundle's resource.
    FWTPASPSettingIDToNameTransformer();
    // Loads the names from the given resource file (no names when it is missing).
    explicit FWTPASPSettingIDToNameTransformer(const QString& resourcePath);

    QVariant transformedValue(const QVariant& value) const override;

    const QHash<QString, QString>& nameDict() const { return m_nameDict; }
    void setNameDict(QHash<QString, QString> names) { m_nameDict = std::move(names); }

    // Registers both pixel-aspect-ratio transformers under their names and this one's
    // class name, as the program does at start.
    static void registerTransformers();
    // Makes the class known by its name, so a look-up by class name makes an instance.
    static void registerTransformerClass();

private:
    void loadIDToNameDefinitions(const QString& resourcePath);
    QHash<QString, QString> m_nameDict;
    bool m_loaded = false;
};

// YES exactly for the custom setting's identifier.
class FWTPASPSettingIDIsCustomTransformer : public platform::ValueTransformer {
public:
    QVariant transformedValue(const QVariant& value) const override;
};
