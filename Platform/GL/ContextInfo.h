#pragma once

#include "GLHeaders.h"

#include <QString>

// Questions asked of the OpenGL context current on the calling thread.
namespace platform::gl {

// An opaque identity of the context current on this thread (a Qt context or a bare EGL
// context), or null when none is. Objects remember it to know where their names live.
void* currentContextHandle();

// True when a context is current on this thread.
inline bool hasCurrentContext() { return currentContextHandle() != nullptr; }

// GL_RENDERER, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)"; empty without a context.
QString rendererName();
// GL_VERSION; empty without a context.
QString versionString();
// GL_MAX_TEXTURE_SIZE and GL_MAX_RECTANGLE_TEXTURE_SIZE; 0 without a context or on error.
int maxTextureSize();
int maxRectangleTextureSize();
// Whether the current context reports the extension by name (e.g. "GL_ARB_texture_rectangle").
bool hasExtension(const char* name);

// The symbolic name of a GL error code ("GL_INVALID_OPERATION"), or "unknown GL error".
const char* errorName(GLenum code);
// Reads and clears the pending GL errors; logs the first one with the label as
// "OpenGL Error: <label> -> <name> <code>" and returns its code, 0 when there was none.
GLenum reportError(const char* label);

} // namespace platform::gl
