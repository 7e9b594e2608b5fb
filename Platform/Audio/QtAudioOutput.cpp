/*
 * Plays through Qt's default audio device. openOutput builds a QAudioSink matching the format and
 * starts it in push mode, and writeOutput appends to a pending queue. pump moves whole frames from
 * that queue into the sink as far as the sink's free space allows, and a 10 ms timer keeps pumping
 * until the queue drains. framesPlayed estimates what has been heard from the sink's processed
 * time, less what it still buffers.
 */
#include "QtAudioOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>

namespace platform {

namespace {

QAudioFormat::SampleFormat qtSampleFormat(AudioFormat::SampleType type) {
    switch (type) {
    case AudioFormat::SampleType::UInt8:
        return QAudioFormat::UInt8;
    case AudioFormat::SampleType::Int16:
        return QAudioFormat::Int16;
    case AudioFormat::SampleType::Int32:
        return QAudioFormat::Int32;
    case AudioFormat::SampleType::Float32:
        return QAudioFormat::Float;
    case AudioFormat::SampleType::Unknown:
        break;
    }
    return QAudioFormat::Unknown;
}

} // namespace

QtAudioOutput::QtAudioOutput() = default;

// The base stop() answers true when the output is not open, so this only tears down a running
// sink.
QtAudioOutput::~QtAudioOutput() { stop(); }

bool QtAudioOutput::isAvailable() { return !QMediaDevices::defaultAudioOutput().isNull(); }

QString QtAudioOutput::description() const { return QStringLiteral("sound device %1").arg(m_deviceName); }

bool QtAudioOutput::openOutput(Error* error) {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return fail(error, DeviceUnavailable, QStringLiteral("There is no audio output device."));
    QAudioFormat qtFormat;
    qtFormat.setSampleRate(format().sampleRate);
    qtFormat.setChannelCount(format().channels);
    qtFormat.setSampleFormat(qtSampleFormat(format().sampleType));
    if (!device.isFormatSupported(qtFormat))
        return fail(error, BadFormat,
                    QStringLiteral("The audio device “%1” cannot play %2 Hz with %3 channels in this sample type.")
                        .arg(device.description())
                        .arg(format().sampleRate)
                        .arg(format().channels));
    m_deviceName = device.description();
    m_sink = std::make_unique<QAudioSink>(device, qtFormat);
    // start() without a device puts the sink in push mode and returns the QIODevice to write into;
    // the sink owns it, so only a raw pointer is kept.
    m_device = m_sink->start();
    if (!m_device || m_sink->error() != QAudio::NoError) {
        m_sink.reset();
        m_device = nullptr;
        return fail(error, DeviceUnavailable,
                    QStringLiteral("The audio device “%1” could not be started.").arg(m_deviceName));
    }
    m_pending.clear();
    // The timer is created stopped; pump starts it only when data is left over.
    m_pumpTimer = std::make_unique<QTimer>();
    m_pumpTimer->setInterval(10);
    // The timer is owned by this object and destroyed in stopOutput, so the lambda never runs
    // after the sink is gone.
    QObject::connect(m_pumpTimer.get(), &QTimer::timeout, [this] { pump(); });
    return true;
}

bool QtAudioOutput::writeOutput(const char* data, qint64 bytes, Error* error) {
    if (!m_sink || !m_device)
        return fail(error, NotOpen, QStringLiteral("The audio device is not started."));
    m_pending.append(data, bytes);
    // Pumping at once hands data to the sink without waiting for a timer tick.
    pump();
    return true;
}

void QtAudioOutput::pump() {
    if (!m_sink || !m_device)
        return;
    const int frameBytes = std::max(1, format().bytesPerFrame());
    qint64 room = std::min<qint64>(m_pending.size(), m_sink->bytesFree());
    // Rounding down to whole frames keeps half a frame out of the sink: with 4-byte frames and 10
    // bytes free, 8 are written.
    room -= room % frameBytes;
    if (room > 0) {
        const qint64 written = m_device->write(m_pending.constData(), room);
        // A short or failed write leaves the rest queued for the next tick.
        if (written > 0)
            m_pending.remove(0, written);
    }
    if (m_pending.isEmpty())
        m_pumpTimer->stop();
    else if (!m_pumpTimer->isActive())
        m_pumpTimer->start();
}

int64_t QtAudioOutput::framesPlayed() const {
    if (!m_sink)
        return 0;
    // Processed microseconds become frames at the rate, e.g. 1,500,000 µs at 48000 Hz is 72000
    // frames. Bytes still in the sink's buffer are then subtracted as frames, and the result is
    // kept between 0 and frames written.
    const int64_t taken = int64_t(m_sink->processedUSecs()) * format().sampleRate / 1000000;
    const int64_t buffered = (m_sink->bufferSize() - m_sink->bytesFree()) / std::max(1, format().bytesPerFrame());
    return std::clamp<int64_t>(taken - buffered, 0, framesWritten());
}

bool QtAudioOutput::stopOutput(Error*) {
    if (m_pumpTimer)
        m_pumpTimer->stop();
    if (m_sink)
        m_sink->stop();
    // Everything made in openOutput is released, and queued bytes not yet handed to the sink are
    // dropped, so a later open starts empty.
    m_pumpTimer.reset();
    m_sink.reset();
    m_device = nullptr;
    m_pending.clear();
    return true;
}

} // namespace platform
