#pragma once
// The settings of one movie: frame size, frame rate, time unit and start, pixel aspect
// ratio, export and preview setting, and the name and flags under which it is offered.
// It is a dictionary with an observable entry per key, so views bind to its keys and the
// project file and the user defaults store it as it is. The validation methods write their
// error texts into the same dictionary, where the preset views show them.
#include "Error.h"
#include "Object.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

inline const QString FWTDocumentSettingID = QStringLiteral("ID");
inline const QString FWTDocumentSettingName = QStringLiteral("Name");
inline const QString FWTDocumentSettingPath = QStringLiteral("Path");
inline const QString FWTDocumentSettingDescription = QStringLiteral("Description");
inline const QString FWTDocumentSettingEnabled = QStringLiteral("Enabled");
inline const QString FWTDocumentSettingEditable = QStringLiteral("Editable");
inline const QString FWTDocumentSettingError = QStringLiteral("Error");
inline const QString FWTDocumentSettingWidth = QStringLiteral("Width");
inline const QString FWTDocumentSettingWidthError = QStringLiteral("WidthError");
inline const QString FWTDocumentSettingHeight = QStringLiteral("Height");
inline const QString FWTDocumentSettingHeightError = QStringLiteral("HeightError");
inline const QString FWTDocumentSettingIsTimeUnitFrames = QStringLiteral("IsTimeUnitFrames");
inline const QString FWTDocumentSettingStartFrameOffset = QStringLiteral("StartFrameOffset");
inline const QString FWTDocumentSettingStartTimeCode = QStringLiteral("StartTimeCode");
inline const QString FWTDocumentSettingStartOffsetError = QStringLiteral("StartOffsetError");
inline const QString FWTDocumentSettingFrameRate = QStringLiteral("FrameRate");
inline const QString FWTDocumentSettingFrameRateError = QStringLiteral("FrameRateError");
inline const QString FWTDocumentSettingSuggestedFrameRate = QStringLiteral("SuggestedFrameRate");
inline const QString FWTDocumentSettingPixelAspectRatio = QStringLiteral("PixelAspectRatio");
inline const QString FWTDocumentSettingPixelAspectRatioError = QStringLiteral("PixelAspectRatioError");
inline const QString FWTDocumentSettingPixelAspectRatioSettingID = QStringLiteral("PixelAspectRatioSettingID");
inline const QString FWTDocumentSettingPreviewSettingID = QStringLiteral("PreviewSettingID");
inline const QString FWTDocumentSettingPreviewSettingIDError = QStringLiteral("PreviewSettingIDError");
inline const QString FWTDocumentSettingExportSettingID = QStringLiteral("ExportSettingID");
inline const QString FWTDocumentSettingExportSettingIDError = QStringLiteral("ExportSettingIDError");
inline const QString FWTDocumentSettingPresetInEditMode = QStringLiteral("PresetInEditMode");

inline const QString FWTMoviePresetErrorDomain = QStringLiteral("FWTMoviePresetErrorDomain");
inline const QString FWTMovieSettingDidChangeNotification = QStringLiteral("MovieSettingsDidChange");
inline const QString FWTMoviePreviewSettingDidChangeNotification = QStringLiteral("MoviePreviewSettingDidChange");

// The identifier of the pseudo-preset for settings the user fills in.
inline const QString FWTUserDefinedPresetID = QStringLiteral("com.draxo.framewright.preset.userdefined");

// The largest values the checks accept.
inline constexpr int FWTMoviePresetMaximumWidth = 8192;
inline constexpr int FWTMoviePresetMaximumHeight = 8192;
inline constexpr int FWTMoviePresetMaximumFrameRate = 120;
inline constexpr double FWTMoviePresetMaximumPixelAspectRatio = 4.0;

class FWTMoviePreset : public platform::Object {
    Q_OBJECT
    Q_CLASSINFO("dependentKeys:PixelAspectRatio", "PixelAspectRatioSettingID")
    Q_CLASSINFO("dependentKeys:startOffset", "IsTimeUnitFrames,StartTimeCode,StartFrameOffset,FrameRate")

public:
    // Null for a value that is not a dictionary.
    static std::shared_ptr<FWTMoviePreset> moviePresetWithDictionary(const QVariant& dictionary);
    explicit FWTMoviePreset(QVariantMap dictionary = {}, QObject* parent = nullptr);

    // A new preset over a copy of the dictionary (the values are shared).
    std::shared_ptr<FWTMoviePreset> copy() const;

    // The live dictionary; changes made through it are not announced.
    QVariantMap& dictonaryRepresentation() { return m_moviePresetDict; }
    const QVariantMap& dictonaryRepresentation() const { return m_moviePresetDict; }
    QString description() const;

    qsizetype count() const { return m_moviePresetDict.size(); }
    QStringList allKeys() const { return m_moviePresetDict.keys(); }
    QVariantList allValues() const { return m_moviePresetDict.values(); }

    // The stored value; "PixelAspectRatio" is derived from the setting identifier.
    QVariant objectForKey(const QString& key) const;
    // Nothing for a nil value. Setting "PixelAspectRatioSettingID" first stores that
    // setting's ratio under "PixelAspectRatio".
    void setObject(const QVariant& value, const QString& key);
    void removeObjectForKey(const QString& key);

    // Key-value coding: every dictionary key by name, plus "startOffset".
    QVariant value(const QString& key) const override;
    bool setValue(const QString& key, const QVariant& value) override;
    // Bindings that validate immediately reach the validators below through this.
    bool validateValue(const QString& key, QVariant& value, platform::Error* error) override;

    // The start position in the preset's time unit, as text (or nil).
    QVariant startOffset() const;
    // Sets both representations of the start position so that they agree.
    void setStartOffset(const QVariant& value);
    // Stores the rate (nil removes it) and lets the other start representation follow.
    void setFrameRate(const QVariant& value);
    bool isFrameBased() const;
    void setIsFrameBased(bool frameBased);

    // Validation. Each returns true; a bad value is reported through *error (when given)
    // and under the field's error key.
    bool validateWidth(QVariant* value, platform::Error* error);
    bool validateHeight(QVariant* value, platform::Error* error);
    bool validateFrameRate(QVariant* value, platform::Error* error);
    bool validatePixelAspectRatioSettingID(QVariant* value, platform::Error* error);
    bool validatePixelAspectRatio(QVariant* value, platform::Error* error);
    // Checks only for the custom identifier; records nothing itself.
    bool validatePixelAspectRatio(QVariant* value, const QString& settingID, platform::Error* error);
    bool validateStartOffset(QVariant* value, platform::Error* error);
    bool validateStartFrameOffset(QVariant* value, platform::Error* error);
    bool validateStartTimeCode(QVariant* value, platform::Error* error);
    bool validateExportSettingID(QVariant* value, platform::Error* error);
    bool validatePreviewSettingID(QVariant* value, platform::Error* error);

    // "Error" = the first present field error, in a fixed order.
    void recalculateMainError();
    bool isInEditMode() const;
    static void localizeMoviePresetValidation();

private:
    enum class Field { Width, Height, FrameRate };
    bool validateNumber(Field field, QVariant* value, platform::Error* error);
    void record(platform::Error* error, const QString& errorKey);
    void setOrRemove(const QString& key, const QVariant& value);

    QVariantMap m_moviePresetDict;
};
