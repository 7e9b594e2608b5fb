/*
 * Fills *error with a "platform.gl" error through setError and returns setError's result.
 */
#include "GLError.h"

namespace platform::gl {

bool setGLError(Error* error, int code, const QString& description) {
    return setError(error, Error::withDescription(GLErrorDomain, code, description));
}

} // namespace platform::gl
