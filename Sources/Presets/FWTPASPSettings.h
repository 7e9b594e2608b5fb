#pragma once
// The named pixel shapes of the resource "PixelAspectRatioSettings". Two shared lists are
// made from it once: the device list (capture sources), which begins with "Automatic", and
// the movie list (presets), which ends with "Custom". Any thread may ask for them.
#include "FWTPASPSetting.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class FWTPASPSettings {
public:
    static const FWTPASPSettings& sharedDevicePASPSettings();
    static const FWTPASPSettings& sharedMoviePASPSettings();

    // The lists made from a given resource file; an empty list when the file is missing.
    static FWTPASPSettings loadDevicePixelAspectRatioSettings(const QString& resourcePath);
    static FWTPASPSettings loadMoviePixelAspectRatioSettings(const QString& resourcePath);
    // The main bundle's "PixelAspectRatioSettings.plist", or empty.
    static QString resourcePath();
    // The built-in entries, localised.
    static QVariantMap automaticEntry();
    static QVariantMap customEntry();

    FWTPASPSettings() = default;

    const QList<FWTPASPSetting>& pixelAspectRatioSettings() const { return m_pixelAspectRatioSettings; }
    void setPixelAspectRatioSettings(QList<FWTPASPSetting> settings) {
        m_pixelAspectRatioSettings = std::move(settings);
    }

    // The first setting with that "ID" / localised "Name"; null when none (or for an empty string).
    const FWTPASPSetting* pixelAspectRatioSettingForID(const QString& settingID) const;
    const FWTPASPSetting* pixelAspectRatioSettingForName(const QString& name) const;

    // Entries that are not dictionaries are left out.
    static QList<FWTPASPSetting> convertToPASPSettingsArray(const QVariantList& array);

private:
    QList<FWTPASPSetting> m_pixelAspectRatioSettings;
};
