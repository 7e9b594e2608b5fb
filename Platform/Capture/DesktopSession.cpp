/*
 * Reads four environment variables and turns them into two decisions: which Qt platform plugin to
 * force before the application starts, and which screen grabber to build. choosePlatform forces a
 * plugin (xcb) only when both an X and a Wayland display exist. applyPlatformChoice writes that
 * choice into the process environment and reports problems, so it must run before the Qt
 * application object reads QT_QPA_PLATFORM.
 */
#include "DesktopSession.h"

#include <cstdio>

namespace platform::capture {

DesktopEnvironment DesktopEnvironment::fromProcess() {
    return {qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"), qgetenv("XDG_SESSION_TYPE")};
}

bool DesktopEnvironment::isWaylandSession() const {
    // Either test is enough: a session whose XDG_SESSION_TYPE reads " Wayland " counts after
    // trimming and lowering, even without WAYLAND_DISPLAY.
    return !waylandDisplay.isEmpty() || sessionType.trimmed().toLower() == "wayland";
}

PlatformChoice choosePlatform(const DesktopEnvironment& environment) {
    PlatformChoice choice;
    // A QT_QPA_PLATFORM set by the user wins outright: nothing is forced and no warning or error
    // is given, even when no display exists.
    if (!environment.qpaPlatform.isEmpty())
        return choice;
    if (!environment.display.isEmpty()) {
        // Qt would take the Wayland plugin when both are there; XWayland keeps window
        // placement working.
        if (!environment.waylandDisplay.isEmpty())
            choice.qpaPlatform = "xcb";
        return choice;
    }
    if (!environment.waylandDisplay.isEmpty()) {
        choice.warning = QStringLiteral(
            "This Wayland desktop offers no X display (XWayland is off), so Framewright cannot place its "
            "windows: the screen-area frame will not follow the captured area and full-screen presentation "
            "may open on another screen. Turn XWayland on to have them placed.");
        return choice;
    }
    choice.error =
        QStringLiteral("Framewright needs a desktop to show its windows: neither an X display (DISPLAY) nor a Wayland "
                       "display (WAYLAND_DISPLAY) is set. Start it from a desktop session, or set QT_QPA_PLATFORM.");
    return choice;
}

bool applyPlatformChoice() {
    const PlatformChoice choice = choosePlatform(DesktopEnvironment::fromProcess());
    if (!choice.qpaPlatform.isEmpty())
        qputenv("QT_QPA_PLATFORM", choice.qpaPlatform);
    // An error outranks the warning, although each branch of choosePlatform sets at most one of
    // them.
    const QString message = choice.error.isEmpty() ? choice.warning : choice.error;
    if (!message.isEmpty())
        std::fprintf(stderr, "Framewright: %s\n", qPrintable(message));
    return choice.error.isEmpty();
}

GrabberChoice chooseScreenGrabber(const DesktopEnvironment& environment) {
    // On a Wayland session an X display is XWayland's, whose root window shows only the
    // windows of X programs: the picture would be mostly black.
    if (environment.isWaylandSession())
        return {ScreenGrabberKind::Portal, {}};
    if (!environment.display.isEmpty())
        return {ScreenGrabberKind::X11, {}};
    return {ScreenGrabberKind::Unavailable, QStringLiteral("This desktop offers no X display to read.")};
}

} // namespace platform::capture
