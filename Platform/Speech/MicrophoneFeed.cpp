/*
 * Feeds the default audio input to a sink through a QAudioSource. start() stops any earlier run,
 * checks for a device and for 16 kHz mono Int16 support, then starts the source, which hands back
 * the QIODevice it writes into. That device's readyRead drives a handler that turns whole samples
 * into chunks for the sink; stop() destroys the source, which owns the device.
 */
#include "MicrophoneFeed.h"

#include "PhraseDecoder.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>

#include <cstring>

namespace platform {

MicrophoneFeed::MicrophoneFeed() = default;

MicrophoneFeed::~MicrophoneFeed() { stop(); }

bool MicrophoneFeed::start(Sink sink, Error* error) {
    // Restarting replaces the previous source and sink; with no earlier run, stop() changes
    // nothing.
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) {
        if (error) {
            *error = Error::withDescription(SpeechErrorDomain, NoInputDevice, QStringLiteral("There is no microphone"));
        }
        return false;
    }
    QAudioFormat format;
    // 16000 Hz, the rate the phrase decoder expects.
    format.setSampleRate(PhraseDecoder::SampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) {
        if (error) {
            *error = Error::withDescription(
                SpeechErrorDomain, FormatRefused,
                QStringLiteral("The microphone \"%1\" does not record 16 kHz mono").arg(device.description()));
        }
        return false;
    }
    m_source = std::make_unique<QAudioSource>(device, format);
    m_sink = std::move(sink);
    // m_sink is set before the source starts, so the first readyRead already has somewhere to go.
    m_device = m_source->start();
    if (!m_device) {
        // Dropping the source on failure keeps isRunning() false.
        m_source.reset();
        if (error) {
            *error = Error::withDescription(
                SpeechErrorDomain, DeviceFailed,
                QStringLiteral("The microphone \"%1\" could not be started").arg(device.description()));
        }
        return false;
    }
    // The device is the connection's context, so the handler goes away with the device when stop()
    // destroys the source.
    QObject::connect(m_device, &QIODevice::readyRead, m_device, [this] {
        // Whole samples only; an odd byte waits for the next read.
        const QByteArray bytes = m_device->read(m_device->bytesAvailable() & ~qint64(1));
        std::vector<int16_t> chunk(size_t(bytes.size()) / sizeof(int16_t));
        std::memcpy(chunk.data(), bytes.constData(), chunk.size() * sizeof(int16_t));
        // With fewer than 2 bytes ready the chunk is empty and not passed on.
        if (!chunk.empty() && m_sink) {
            m_sink(std::move(chunk));
        }
    });
    return true;
}

void MicrophoneFeed::stop() {
    if (m_source) {
        m_source->stop();
        m_source.reset();
    }
    // The device belonged to the destroyed source, so the pointer is cleared; clearing the sink
    // releases whatever it captured.
    m_device = nullptr;
    m_sink = nullptr;
}

// Running means a source exists; a failed start() leaves none.
bool MicrophoneFeed::isRunning() const { return m_source != nullptr; }

} // namespace platform
