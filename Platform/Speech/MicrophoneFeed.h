#pragma once

#include "AudioFeed.h"

#include <memory>

class QAudioSource;
class QIODevice;

namespace platform {

// The desktop's default audio input at 16 kHz mono 16-bit, through Qt Multimedia. Starting
// fails (with an error) where the machine has no input device or the device refuses the
// format; nothing else changes then.
class MicrophoneFeed final : public AudioFeed {
public:
    enum ErrorCode { NoInputDevice = 10, FormatRefused = 11, DeviceFailed = 12 };

    MicrophoneFeed();
    ~MicrophoneFeed() override;

    bool start(Sink sink, Error* error) override;
    void stop() override;
    bool isRunning() const override;

private:
    std::unique_ptr<QAudioSource> m_source;
    QIODevice* m_device = nullptr; // owned by m_source
    Sink m_sink;
};

} // namespace platform
