#include "DXAudioVolumeTweenTrack.h"

#include "DXLog.h"

namespace DXAudioVolumeTweenTrack {

bool addTweenForAudioTrack(moviekit::Movie*, moviekit::Track*, const QVariantList&, platform::Error* error)
{
    if (error)
        *error = platform::Error();
    DXLog("64bit not supported by %s, needs to be implemented",
          "-[QTMovie(DXAudioVolumeTweenTrack) addTweenForAudioTrack:volumeEnvelope:error:]");
    return false;
}

} // namespace DXAudioVolumeTweenTrack
