#pragma once
// Puts playback into every document window: the preview movie (render, playback and
// presentation), the transport bar, the cue-video window and the soundtrack panel, through
// the window's part factories; and tells the renderer how often time-lapses shoot.
namespace FWTPlaybackInstaller {

void install();

} // namespace FWTPlaybackInstaller
