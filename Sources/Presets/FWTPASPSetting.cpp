/*
 * Wraps one dictionary from the pixel-aspect-ratio resource and reads its entries. The factory
 * accepts only map-typed variants, value() also reports whether a key exists, and the pixel width
 * and height come from the nested ratio dictionary, which pixelAspectRatio() divides.
 */
#include "FWTPASPSetting.h"

std::optional<FWTPASPSetting> FWTPASPSetting::PASPSettingWithPASPDict(const QVariant& dictionary) {
    // Any other variant type, an invalid variant included, gives no setting rather than an empty
    // one.
    if (dictionary.typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    return FWTPASPSetting(dictionary.toMap());
}

FWTPASPSetting::FWTPASPSetting(QVariantMap dictionary) : m_paspSettingDict(std::move(dictionary)) {}

QVariant FWTPASPSetting::value(const QString& key, bool* known) const {
    const auto it = m_paspSettingDict.constFind(key);
    if (known) {
        *known = it != m_paspSettingDict.constEnd();
    }
    return it != m_paspSettingDict.constEnd() ? *it : QVariant();
}

qint64 FWTPASPSetting::pixelWidth() const {
    const auto ratio = m_paspSettingDict.constFind(FWTPASPSettingRatioKey);
    // A setting without the ratio map gives -1, but one with the map and no width key gives 0,
    // since a missing value converts to 0.
    return ratio == m_paspSettingDict.constEnd() ? -1 : ratio->toMap().value(FWTPASPSettingRatioWidthKey).toLongLong();
}

qint64 FWTPASPSetting::pixelHeight() const {
    const auto ratio = m_paspSettingDict.constFind(FWTPASPSettingRatioKey);
    return ratio == m_paspSettingDict.constEnd() ? -1 : ratio->toMap().value(FWTPASPSettingRatioHeightKey).toLongLong();
}

double FWTPASPSetting::pixelAspectRatio() const {
    const qint64 w = pixelWidth();
    const qint64 h = pixelHeight();
    // Example: width 10 and height 11 give about 0.909, while a -1 or 0 on either side gives -1.0,
    // so the division never runs with a zero height.
    return w > 0 && h > 0 ? double(w) / double(h) : -1.0;
}

QString FWTPASPSetting::description() const {
    QStringList parts;
    for (auto it = m_paspSettingDict.constBegin(); it != m_paspSettingDict.constEnd(); ++it) {
        // Entries come out in the map's sorted key order.
        parts << QStringLiteral("%1 = %2").arg(it.key(), it.value().toString());
    }
    return QStringLiteral("PASPSetting: {%1}").arg(parts.join(QStringLiteral("; ")));
}
