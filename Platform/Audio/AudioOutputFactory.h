#pragma once

#include "AudioOutput.h"

#include <memory>

namespace platform {

// Chooses the audio output by name: "qt" (the sound device; the null output when
// the system has none), "null", or "wav:<path>". Without one it reads the environment
// variable FW_AUDIO_OUTPUT, and without that it takes "qt".
class AudioOutputFactory {
public:
    static constexpr const char* EnvironmentVariable = "FW_AUDIO_OUTPUT";

    // The outputs that play against a clock (null, WAV) use `clock`; the steady clock when
    // none is given. An unknown name gives the null output (with a warning).
    static std::unique_ptr<AudioOutput> create(const QString& choice = {}, AudioOutput::Clock clock = {});
};

} // namespace platform
