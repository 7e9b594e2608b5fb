#pragma once

#include <QSurfaceFormat>

namespace platform::gl {

// The one surface format of the system: OpenGL 3.3 core, 8 bits per channel with alpha, no
// depth or stencil buffer, no multisampling, double buffered, buffer swaps waiting for the
// display's vertical retrace (swap interval 1).
QSurfaceFormat basicSurfaceFormat();

// Makes every OpenGL context of the process share one group and use basicSurfaceFormat():
// sets Qt::AA_ShareOpenGLContexts and the default surface format. Call it in main() before the
// application object is made; views made later (QOpenGLWidget) then share textures with
// SharedContext. Returns false, with a warning, when the application object already exists.
bool configureApplication();

} // namespace platform::gl
