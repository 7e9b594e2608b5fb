#pragma once

#include "AudioOutput.h"

#include <QByteArray>

#include <memory>

class QAudioSink;
class QIODevice;
class QTimer;

namespace platform {

// The sound device: the system's default audio output through Qt Multimedia's audio sink.
// What the sink cannot take yet waits in a queue of our own and is handed on as room frees
// up, so nothing written is dropped.
class QtAudioOutput : public AudioOutput {
public:
    QtAudioOutput();
    ~QtAudioOutput() override;

    // Whether the system offers an audio output device at all.
    static bool isAvailable();

    // Frames the device has taken less those still in its buffer.
    int64_t framesPlayed() const override;
    QString description() const override;

protected:
    bool openOutput(Error* error) override;
    bool writeOutput(const char* data, qint64 bytes, Error* error) override;
    bool stopOutput(Error* error) override;

private:
    void pump();

    std::unique_ptr<QAudioSink> m_sink;
    std::unique_ptr<QTimer> m_pumpTimer;
    QIODevice* m_device = nullptr;
    QByteArray m_pending;
    QString m_deviceName;
};

} // namespace platform
