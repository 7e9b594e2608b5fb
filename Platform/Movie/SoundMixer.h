#pragma once

#include "MovieTypes.h"
#include "ResultCode.h"

#include <QByteArray>

#include <vector>

namespace moviekit {

class Movie;
class Track;

// Turns the sound tracks of a movie into PCM. Sound media hold uncompressed samples
// ('sowt', 'twos', 'raw ', 'in24', 'in32', 'fl32', 'fl64'; import makes 'sowt'); each edit
// of a track places its media range at the edit's movie time, empty edits and gaps are
// silence, and an edit's rate speeds up or slows down its sound. libswresample converts rates
// and channel counts.
class SoundMixer {
public:
    // The enabled sound tracks of [start, start + duration) (movie units) mixed at `rate`
    // with `channels` channels: interleaved floats, each track scaled by its volume, the sum
    // clipped to ±1.
    static ResultCode mix(const Movie& movie, TimeValue start, TimeValue duration, int rate, int channels,
                          std::vector<float>* out);

    // One track (enabled or not) over its whole duration, as interleaved floats.
    static ResultCode trackSamples(const Track& track, int rate, int channels, std::vector<float>* out);

    // The waveform source: the track's sound over its whole duration as unsigned 8-bit mono
    // samples (128 is silence) at `rate`, or at the sound's own rate when rate is 0.
    // InvalidMedia when the sound's rate is below 8000 Hz.
    static ResultCode waveformSamples(const Track& track, int rate, QByteArray* out);

    // The sample rate of the track's first sound description (truncated), or 0.
    static int sampleRate(const Track& track);
};

} // namespace moviekit
