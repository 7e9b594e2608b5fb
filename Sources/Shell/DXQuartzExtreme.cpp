/*
 * Checks whether an OpenGL context can be created and made current on this machine. It needs a GUI
 * application with at least one screen, a created context, and an offscreen surface in that
 * context's format. Each way of failing writes its own reason to the log under a fixed name prefix
 * and returns false.
 */
#include "DXQuartzExtreme.h"

#include "DXLog.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QScreen>

namespace DXQuartzExtreme {

bool isQuartzExtremeSupported() {
    const char* const name = "+[NSScreen(DXQuartzExtreme) isQuartzExtremeSupported]";
    // qobject_cast yields null when there is no application object or only a core one, so the
    // screen list is never asked of a non-GUI application.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || QGuiApplication::screens().isEmpty()) {
        DXLog(QStringLiteral("%s - No displays found."), name);
        return false;
    }
    QOpenGLContext context;
    if (!context.create()) {
        for (const QScreen* screen : QGuiApplication::screens()) {
            // One log line per screen, because a context failure is not tied to a particular
            // display.
            DXLog(QStringLiteral("%s - No OpenGL context on display %@ (%@ %@)."), name, screen->name(),
                  screen->manufacturer(), screen->model());
        }
        return false;
    }
    QOffscreenSurface surface;
    // The surface takes the context's actual format so that makeCurrent pairs a matching surface
    // and context.
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) {
        DXLog(QStringLiteral("%s - An OpenGL context could not be made current."), name);
        return false;
    }
    // The context is released again; it exists only to prove that it can be made current.
    context.doneCurrent();
    return true;
}

} // namespace DXQuartzExtreme
