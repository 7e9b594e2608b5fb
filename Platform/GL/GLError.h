#pragma once

#include "Error.h"

#include <QString>

namespace platform::gl {

// Errors of this layer: domain "platform.gl"; the code is the GL error code when OpenGL
// refused a call, or one of the codes below.
inline const QString GLErrorDomain = QStringLiteral("platform.gl");

enum GLErrorCode : int {
    BadArgumentError = -50, // a size, layout or buffer the call cannot use
    NoContextError = -1,    // no OpenGL context is current on the calling thread
    IncompleteFramebufferError = -6,
    ShaderError = -7, // a shader does not compile or a program does not link
};

// Fills *error (when given) with a "platform.gl" error and returns false.
bool setGLError(Error* error, int code, const QString& description);

} // namespace platform::gl
