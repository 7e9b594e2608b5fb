#pragma once
// Names the movie model shares with the rest of the program: notifications, the keys of the
// settings dictionary the project file stores, the markers dictionary and the undo keys.
// The spellings are part of the file format and of what other parts observe.
#include "FourCC.h"
#include "MovieTypes.h"

#include <QString>

// Every frame of a project movie lasts FWTFrameDuration units; the movie's time scale is the
// frame rate times as many. Frame index i (from 0) plays from FWTFrameTime(i).
inline constexpr moviekit::TimeValue FWTFrameDuration = 100;
constexpr moviekit::TimeValue FWTFrameTime(moviekit::TimeValue frameIndex) { return frameIndex * FWTFrameDuration; }
// The index (from 0) of the frame playing at time.
constexpr moviekit::TimeValue FWTFrameIndex(moviekit::TimeValue time) { return time / FWTFrameDuration; }

// Notifications.
inline const QString FWTMovieSettingsDidChangeNotification =
    QStringLiteral("com.draxo.Framewright Movie Settings did change");
inline const QString FWTTrackEditedNotificationFormat = QStringLiteral("%1 edited");
inline const QString FWTTrackFinishedEditingNotificationFormat = QStringLiteral("%1 finished editing");
inline const QString FWTTrackImportedNotification = QStringLiteral("Track imported");
inline const QString FWTTrackRemovedNotification = QStringLiteral("Track removed");
inline const QString FWTTrackEnabledNotification = QStringLiteral("Track enabled");
inline const QString FWTTrackDisabledNotification = QStringLiteral("Track disabled");
inline const QString FWTTrackShadowMovieChangedNotificationFormat = QStringLiteral("%1 Shadow Movie Changed");
inline const QString FWTShadowMoviePlayheadPositionChangedNotificationFormat =
    QStringLiteral("%1 Shadow Movie Playhead Position changed");
inline const QString FWTMarkersDidChangeNotification = QStringLiteral("FWTMarkersDidChangeNotification");

// The settings dictionary of a project ('DXaa').
inline const QString FWTSettingsApplicationVersionKey = QStringLiteral("Application Version");
inline const QString FWTSettingsMovieSettingKey = QStringLiteral("Movie Setting");
inline const QString FWTSettingsMarkersDataKey = QStringLiteral("Markers Data");
inline const QString FWTSettingsTrackDictionariesKey = QStringLiteral("Track Dictionarys");

// The markers dictionary and one marker.
inline const QString FWTMarkersColumnKeysKey = QStringLiteral("Colum Keys");
inline const QString FWTMarkersObjectsKey = QStringLiteral("Marker Objects");
inline const QString FWTMarkersNextColorIndexKey = QStringLiteral("Next Color Index");
inline const QString FWTMarkersCounterKey = QStringLiteral("Marker Counter");
inline const QString FWTMarkerFrameStartKey = QStringLiteral("Frame Start");
inline const QString FWTMarkerFrameEndKey = QStringLiteral("Frame End");
inline const QString FWTMarkerTextKey = QStringLiteral("Marker Text");
inline const QString FWTMarkerColorKey = QStringLiteral("MarkerColor");
inline const QString FWTMarkerVisibleInTimelineKey = QStringLiteral("Marker Visible in Timeline");
inline const QString FWTMarkerSpeakTextKey = QStringLiteral("Marker Speak Text");
inline const QString FWTMarkerDescriptionKey = QStringLiteral("Marker Description");

// The per-track dictionary.
inline const QString FWTTrackVirtualBlendAlphaKey = QStringLiteral("Track Virtual Blend Alpha");
inline const QString FWTTrackOneFrameAheadKey = QStringLiteral("Track One Frame Ahead");
inline const QString FWTTrackEnabledKey = QStringLiteral("Track enabeld");
inline const QString FWTTrackLoopsKey = QStringLiteral("Track Loops");
inline const QString FWTTrackIsOriginalDraxoMediaKey = QStringLiteral("Track Is Original Draxo Media");
inline const QString FWTTrackRoleKey = QStringLiteral("Track Role");
inline const QString FWTTrackOffsetKey = QStringLiteral("Track Offset");
inline const QString FWTTrackLayerTypeKey = QStringLiteral("Track Layer Type");
inline const QString FWTTrackOriginalMediaFilePathKey = QStringLiteral("Track Original Media File Path");
inline const QString FWTTrackIDKey = QStringLiteral("Track ID");
inline const QString FWTTrackLayerKey = QStringLiteral("Track Layer");
inline const QString FWTShadowTrackIDKey = QStringLiteral("Shadow Track ID");
inline const QString FWTChildTrackIDKey = QStringLiteral("Child Track ID");
inline const QString FWTChildTrackObjectKey = QStringLiteral("Child Track Object");
inline const QString FWTTrackEditStateKey = QStringLiteral("Track Edit State");

// Undo keys of the movie and the marker controller.
inline const QString FWTUndoMovieCutPointKey = QStringLiteral("Movie Cut Point");
inline const QString FWTUndoMovieFrameViewKey = QStringLiteral("Movie Frame View");
inline const QString FWTUndoMovieSelectionStartKey = QStringLiteral("Movie Selection Start");
inline const QString FWTUndoMovieSelectionEndKey = QStringLiteral("Movie Selection End");
inline const QString FWTUndoMovieUsedPresetKey = QStringLiteral("Movie Used Preset");
inline const QString FWTUndoMarkersKey = QStringLiteral("Markers");

// The custom pixel-aspect-ratio setting a preset without one gets.
inline const QString FWTCustomPASPSettingID = QStringLiteral("com.draxo.Framewright.PASP.Custom");

// User-data types of the project movie.
namespace FWTUserDataType {
inline constexpr moviekit::FourCC Settings = moviekit::fourCC("DXaa");
inline constexpr moviekit::FourCC SettingsLength = moviekit::fourCC("DXab");
inline constexpr moviekit::FourCC Software = 0xA9737772; // '©swr'
// The older layout, read only.
inline constexpr moviekit::FourCC OldVideoTrack = moviekit::fourCC("DXvo");
inline constexpr moviekit::FourCC OldSoundTrack = moviekit::fourCC("DXso");
inline constexpr moviekit::FourCC OldSoundShadowTrack = moviekit::fourCC("DXsp");
inline constexpr moviekit::FourCC OldSoundOffset = moviekit::fourCC("DXsf");
inline constexpr moviekit::FourCC OldSoundPlayback = moviekit::fourCC("DXps");
inline constexpr moviekit::FourCC OldPreviewBlend = moviekit::fourCC("DXpo");
inline constexpr moviekit::FourCC OldBlinkingValue = moviekit::fourCC("DXbr");
inline constexpr moviekit::FourCC OldMarkPreviewWhenBlinking = moviekit::fourCC("DXbm");
inline constexpr moviekit::FourCC OldOnionSkinCount = moviekit::fourCC("DXoc");
inline constexpr moviekit::FourCC OldOnionSkinGraphicsMode = moviekit::fourCC("DXom");
inline constexpr moviekit::FourCC OldTimeLapseInterval = moviekit::fourCC("DXti");
} // namespace FWTUserDataType

// The name the project file carries as its writing software.
inline constexpr char FWTSoftwareName[] = "Draxo Framewright";

// Media types a track may have beyond the toolbox's own.
namespace FWTMediaType {
inline constexpr moviekit::FourCC Composition = moviekit::fourCC("qtz ");
} // namespace FWTMediaType
