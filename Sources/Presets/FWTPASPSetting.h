#pragma once
// One named pixel shape: "ID", "Name" and "PixelAspectRatio" {"PixelAspectRatioWidth",
// "PixelAspectRatioHeight"}. Immutable; copies share the dictionary.
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

inline const QString FWTPASPSettingIDKey = QStringLiteral("ID");
inline const QString FWTPASPSettingNameKey = QStringLiteral("Name");
inline const QString FWTPASPSettingRatioKey = QStringLiteral("PixelAspectRatio");
inline const QString FWTPASPSettingRatioWidthKey = QStringLiteral("PixelAspectRatioWidth");
inline const QString FWTPASPSettingRatioHeightKey = QStringLiteral("PixelAspectRatioHeight");

inline const QString FWTPASPAutomaticID = QStringLiteral("com.draxo.Framewright.PASP.Automatic");
inline const QString FWTPASPCustomID = QStringLiteral("com.draxo.Framewright.PASP.Custom");

class FWTPASPSetting {
public:
    // None for a value that is not a dictionary.
    static std::optional<FWTPASPSetting> PASPSettingWithPASPDict(const QVariant& dictionary);
    explicit FWTPASPSetting(QVariantMap dictionary);

    QVariant objectForKey(const QString& key) const { return m_paspSettingDict.value(key); }
    // Key-value coding reaches the dictionary's entries; *known is false for a key the
    // dictionary lacks (an undefined key).
    QVariant value(const QString& key, bool* known = nullptr) const;
    const QVariantMap& dictionary() const { return m_paspSettingDict; }

    QString settingID() const { return m_paspSettingDict.value(FWTPASPSettingIDKey).toString(); }
    QString name() const { return m_paspSettingDict.value(FWTPASPSettingNameKey).toString(); }
    // -1 when the setting has no pixel shape.
    qint64 pixelWidth() const;
    qint64 pixelHeight() const;
    // width / height when both are above 0, else -1.
    double pixelAspectRatio() const;
    QString description() const;

private:
    QVariantMap m_paspSettingDict;
};
