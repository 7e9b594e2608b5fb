#pragma once
// Puts the compositor into the program: every OpenGL context of the process in one share
// group with the one surface format, the movie textures with OpenGL storage, and the
// document window's compositor view, cue-video view, zoom panel and renderer question.
// Called by main() before the application object is made.
namespace FWTCompositorInstaller {

void install();

} // namespace FWTCompositorInstaller
