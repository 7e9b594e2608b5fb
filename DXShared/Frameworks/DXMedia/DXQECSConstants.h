/*
 * Key names for reading export-settings property lists. A file holds a version and a list of
 * settings; each setting is found by its ID and carries a movie-toolbox exporter's type, subtype,
 * manufacturer and settings data. A second list holds sequences, whose steps hold fallbacks that
 * name a setting by ID.
 */
#pragma once

// Keys of the export-settings files (property lists read by the export-settings reader).

#include <QString>

inline const QString DXQECSFormatVersion = QStringLiteral("Export Presets Version");
inline const QString DXQECSFormatSettingList = QStringLiteral("Export Presets");
inline const QString DXQECSFormatSettingID = QStringLiteral("SettingID");
inline const QString DXQECSFormatSettingName = QStringLiteral("Name");
inline const QString DXQECSFormatSettingComment = QStringLiteral("Comment");
inline const QString DXQECSFormatSettingComponentType = QStringLiteral("QTExpComponentType");
inline const QString DXQECSFormatSettingComponentSubType = QStringLiteral("QTExpComponentSubType");
inline const QString DXQECSFormatSettingComponentManufacturer = QStringLiteral("QTExpComponentManufacturer");
inline const QString DXQECSFormatSettingComponentAtomData = QStringLiteral("QTExpSettings");
inline const QString DXQECSFormatSequenceList = QStringLiteral("Export Presets Sequences");
inline const QString DXQECSFormatSequenceID = QStringLiteral("SequenceID");
// The sequence, step and fallback names reuse the string "Name", as sequence comments reuse
// "Comment"; these keys differ only in the dictionary level they are read from.
inline const QString DXQECSFormatSequenceName = QStringLiteral("Name");
inline const QString DXQECSFormatSequenceComment = QStringLiteral("Comment");
inline const QString DXQECSFormatSequenceStepList = QStringLiteral("Steps");
inline const QString DXQECSFormatSequenceStepName = QStringLiteral("Name");
inline const QString DXQECSFormatSequenceStepFallbackList = QStringLiteral("Fallbacks");
inline const QString DXQECSFormatSequenceStepFallbackName = QStringLiteral("Name");
// A fallback uses the same "SettingID" key as a setting's own ID, so a fallback refers to a
// setting entry by that value.
inline const QString DXQECSFormatSequenceStepFallbackSettingID = QStringLiteral("SettingID");
