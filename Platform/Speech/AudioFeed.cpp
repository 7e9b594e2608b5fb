#include "AudioFeed.h"

namespace platform {

AudioFeed::~AudioFeed() = default;

} // namespace platform
