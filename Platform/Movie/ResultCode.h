#pragma once

#include "Error.h"

#include <QString>

#include <cstdint>

namespace moviekit {

// The toolbox reports failures as signed 16-bit result codes, 0 for success. The values are
// the classic ones, because callers pass them on unchanged to their own callers and into
// stored error texts.
using ResultCode = int16_t;

namespace Result {
inline constexpr ResultCode NoError = 0;
// File system
inline constexpr ResultCode DiskFull = -34;
inline constexpr ResultCode IOError = -36;
inline constexpr ResultCode EndOfFile = -39;
inline constexpr ResultCode FileNotFound = -43;
inline constexpr ResultCode PermissionDenied = -54;
inline constexpr ResultCode WritePermission = -61;
// General
inline constexpr ResultCode Unimplemented = -4;
inline constexpr ResultCode ParameterError = -50;
inline constexpr ResultCode MemoryFull = -108;
// Movie toolbox
inline constexpr ResultCode CouldNotResolveDataRef = -2000;
inline constexpr ResultCode BadImageDescription = -2001;
inline constexpr ResultCode BadMovieAtom = -2002;
inline constexpr ResultCode InvalidMedia = -2008;
inline constexpr ResultCode InvalidTrack = -2009;
inline constexpr ResultCode InvalidMovie = -2010;
inline constexpr ResultCode InvalidSampleTable = -2011;
inline constexpr ResultCode InvalidDuration = -2014;
inline constexpr ResultCode InvalidTime = -2015;
inline constexpr ResultCode BadEditList = -2017;
inline constexpr ResultCode MediaTypesDontMatch = -2018;
inline constexpr ResultCode NonMatchingEditState = -2024;
inline constexpr ResultCode UserDataItemNotFound = -2026;
inline constexpr ResultCode TrackNotInMovie = -2030;
inline constexpr ResultCode InvalidSampleNumber = -2037;
inline constexpr ResultCode InvalidSampleDescriptionIndex = -2039;
inline constexpr ResultCode InvalidSampleDescription = -2041;
inline constexpr ResultCode DataNotOpenForWrite = -2043;
inline constexpr ResultCode NoMovieFound = -2048;
} // namespace Result

// A short English name of the code for log lines ("BadMovieAtom (-2002)").
QString resultCodeName(ResultCode code);

// The error domain of toolbox codes wrapped into platform errors.
inline const QString MovieToolboxErrorDomain = QStringLiteral("MovieToolboxErrorDomain");

// A platform error carrying the code (null error for NoError).
platform::Error errorForResult(ResultCode code);

} // namespace moviekit
