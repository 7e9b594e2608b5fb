/*
 * Picks an AudioOutput by name, taking the name from the argument, then from the environment
 * variable, and otherwise "qt". Unknown names fall back to the null output.
 */
#include "AudioOutputFactory.h"

#include "NullAudioOutput.h"
#include "QtAudioOutput.h"
#include "WavFileAudioOutput.h"

#include <QtGlobal>

namespace platform {

std::unique_ptr<AudioOutput> AudioOutputFactory::create(const QString& choice, AudioOutput::Clock clock) {
    QString name = choice.trimmed();
    if (name.isEmpty())
        name = qEnvironmentVariable(EnvironmentVariable).trimmed();
    if (name.isEmpty())
        name = QStringLiteral("qt");

    if (name == QLatin1String("null"))
        return std::make_unique<NullAudioOutput>(std::move(clock));
    // Everything after "wav:" is the path. "wav:" alone gives an empty path, which the WAV output
    // rejects when it is opened.
    if (name.startsWith(QLatin1String("wav:")))
        return std::make_unique<WavFileAudioOutput>(name.mid(4), std::move(clock));
    if (name == QLatin1String("qt")) {
        // The sound device takes no clock; without a device, the null output keeps playback timed
        // against the given clock.
        if (QtAudioOutput::isAvailable())
            return std::make_unique<QtAudioOutput>();
        return std::make_unique<NullAudioOutput>(std::move(clock));
    }
    qWarning("Unknown audio output \"%s\"; sound goes to the null output.", qPrintable(name));
    return std::make_unique<NullAudioOutput>(std::move(clock));
}

} // namespace platform
