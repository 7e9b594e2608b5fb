#include "AudioOutputFactory.h"

#include "NullAudioOutput.h"
#include "QtAudioOutput.h"
#include "WavFileAudioOutput.h"

#include <QtGlobal>

namespace platform {

std::unique_ptr<AudioOutput> AudioOutputFactory::create(const QString& specification, AudioOutput::Clock clock)
{
    QString spec = specification.trimmed();
    if (spec.isEmpty())
        spec = qEnvironmentVariable(EnvironmentVariable).trimmed();
    if (spec.isEmpty())
        spec = QStringLiteral("qt");

    if (spec == QLatin1String("null"))
        return std::make_unique<NullAudioOutput>(std::move(clock));
    if (spec.startsWith(QLatin1String("wav:")))
        return std::make_unique<WavFileAudioOutput>(spec.mid(4), std::move(clock));
    if (spec == QLatin1String("qt")) {
        if (QtAudioOutput::isAvailable())
            return std::make_unique<QtAudioOutput>();
        return std::make_unique<NullAudioOutput>(std::move(clock));
    }
    qWarning("Unknown audio output \"%s\"; sound goes to the null output.", qPrintable(spec));
    return std::make_unique<NullAudioOutput>(std::move(clock));
}

} // namespace platform
