#pragma once

// The OpenGL declarations every file of this layer uses: Qt's copy of the core and extension
// headers, with prototypes, so that the same calls work in a Qt context and in a bare EGL
// context (both dispatch through the system's GL vendor library to the current context).
// Include this before any other Qt OpenGL header: Qt's headers and the system's glext.h
// cannot both be used in one file.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <QtGui/qopengl.h>
