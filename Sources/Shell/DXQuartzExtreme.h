#pragma once

// Whether the displays can draw with OpenGL: the compositor, the previews and the capture
// path need a working OpenGL context. (Hardware acceleration is not required: a software
// renderer serves.)
namespace DXQuartzExtreme {

// Asked once at start; the reasons for a no go to the log.
bool isQuartzExtremeSupported();

} // namespace DXQuartzExtreme
