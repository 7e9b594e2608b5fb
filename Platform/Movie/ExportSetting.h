#pragma once

#include <QSize>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace moviekit {

// Keys of an export-settings file (a property list): a version, a list of named settings and
// a list of sequences whose steps fall back from one setting to the next.
namespace ExportSettingKey {
inline const QString FormatVersion = QStringLiteral("Export Presets Version");
inline const QString SettingList = QStringLiteral("Export Presets");
inline const QString SettingID = QStringLiteral("SettingID");
inline const QString SettingName = QStringLiteral("Name");
inline const QString SettingComment = QStringLiteral("Comment");
inline const QString ComponentType = QStringLiteral("QTExpComponentType");
inline const QString ComponentSubType = QStringLiteral("QTExpComponentSubType");
inline const QString ComponentManufacturer = QStringLiteral("QTExpComponentManufacturer");
inline const QString ComponentAtomData = QStringLiteral("QTExpSettings");
inline const QString SequenceList = QStringLiteral("Export Presets Sequences");
inline const QString SequenceID = QStringLiteral("SequenceID");
inline const QString SequenceName = QStringLiteral("Name");
inline const QString SequenceComment = QStringLiteral("Comment");
inline const QString SequenceStepList = QStringLiteral("Steps");
inline const QString SequenceStepName = QStringLiteral("Name");
inline const QString SequenceStepFallbackList = QStringLiteral("Fallbacks");
inline const QString SequenceStepFallbackName = QStringLiteral("Name");
inline const QString SequenceStepFallbackSettingID = QStringLiteral("SettingID");
// Our encoding description, a dictionary under this key of each setting.
inline const QString FFmpeg = QStringLiteral("FFmpeg");
inline const QString Muxer = QStringLiteral("Muxer");
inline const QString MuxerOptions = QStringLiteral("MuxerOptions");
inline const QString Extension = QStringLiteral("Extension");
inline const QString Encoder = QStringLiteral("Encoder");
inline const QString EncoderOptions = QStringLiteral("EncoderOptions");
inline const QString PixelFormat = QStringLiteral("PixelFormat");
inline const QString SizePolicy = QStringLiteral("SizePolicy");
inline const QString Width = QStringLiteral("Width");
inline const QString Height = QStringLiteral("Height");
inline const QString MovieTimeScale = QStringLiteral("MovieTimeScale");
inline const QString AudioEncoder = QStringLiteral("AudioEncoder");
inline const QString AudioEncoderOptions = QStringLiteral("AudioEncoderOptions");
inline const QString AudioSampleRate = QStringLiteral("AudioSampleRate");
} // namespace ExportSettingKey

// One named export setting: who it is for the user, and how FFmpeg writes it — muxer and
// its options, file extension, video encoder with its options, pixel format, and the size
// policy:
// - "Source": the movie's natural size;
// - "Fit": the natural size scaled down (never up) to fit Width × Height, aspect kept;
// - "Fixed": exactly Width × Height.
// Sizes are rounded to even numbers, as subsampled pixel formats need. With MovieTimeScale
// the file's video track counts time in the movie's own time scale, so frames keep their
// exact movie durations.
//
// A movie with enabled sound tracks gets one stereo sound stream: the tracks mixed by the
// SoundMixer, encoded with AudioEncoder (the muxer's own default when none is named) at
// AudioSampleRate (48 kHz when 0).
struct ExportSetting {
    QString settingID;
    QString name;
    QString comment;
    QString componentType;
    QString componentSubType;
    QString componentManufacturer;
    QString muxer;
    QVariantMap muxerOptions;
    QString extension;
    QString encoder;
    QVariantMap encoderOptions;
    QString pixelFormat;
    QString sizePolicy = QStringLiteral("Source");
    QSize size;
    bool movieTimeScale = false;
    QString audioEncoder;
    QVariantMap audioEncoderOptions;
    int audioSampleRate = 0;

    // Nothing when the dictionary lacks an ID, a name or the FFmpeg muxer and encoder.
    static std::optional<ExportSetting> fromDictionary(const QVariantMap& dictionary);
    QVariantMap toDictionary() const;

    // Whether this machine's FFmpeg has the setting's encoders, muxer and pixel format.
    bool isInstalled() const;
    // The sound encoder the export uses: the named one, else the muxer's default; empty when
    // the muxer takes no sound.
    QString effectiveAudioEncoder() const;
    // The size the export has for a movie of natural size `natural`.
    QSize exportSize(QSize natural) const;
    // Orders by name, case-insensitively, as lists show settings.
    static bool nameLess(const ExportSetting& a, const ExportSetting& b);
};

} // namespace moviekit
