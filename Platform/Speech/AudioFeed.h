#pragma once

#include "Error.h"
#include "SpeechError.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

// A source of 16 kHz mono 16-bit audio: the microphone, or a file in tests. Started and
// stopped from the main thread; chunks are handed to the sink on the main thread, in order.
class AudioFeed {
public:
    using Sink = std::function<void(std::vector<int16_t> chunk)>;

    virtual ~AudioFeed();
    virtual bool start(Sink sink, Error* error) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

} // namespace platform
