#include "DXAudioVolumeTweenTrack.h"

#include "DXLog.h"
#include "ResultCode.h"

namespace DXAudioVolumeTweenTrack {

bool addTweenForAudioTrack(moviekit::Movie*, moviekit::Track*, const QVariantList&, platform::Error* error) {
    DXLog("64bit not supported by %s, needs to be implemented",
          "-[QTMovie(DXAudioVolumeTweenTrack) addTweenForAudioTrack:volumeEnvelope:error:]");
    // A caller that asks why gets an answer, not an empty error beside the failure.
    return platform::setError(
        error, platform::Error::withDescription(moviekit::MovieToolboxErrorDomain, moviekit::Result::Unimplemented,
                                                QStringLiteral("Volume envelopes cannot be added to sound tracks.")));
}

} // namespace DXAudioVolumeTweenTrack
