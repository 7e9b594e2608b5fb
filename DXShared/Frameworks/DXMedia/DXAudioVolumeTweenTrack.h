#pragma once

#include "Error.h"

#include <QVariantList>

namespace moviekit {
class Movie;
class Track;
} // namespace moviekit

// Volume envelopes on a movie's sound track: entries with the keys "time" and "volume".
namespace DXAudioVolumeTweenTrack {
// Not available in this library: logs and answers false with an Unimplemented error of the
// movie toolbox's domain.
bool addTweenForAudioTrack(moviekit::Movie* movie, moviekit::Track* audioTrack, const QVariantList& volumeEnvelope,
                           platform::Error* error);
} // namespace DXAudioVolumeTweenTrack
