#pragma once
// How the program meets the desktop it was started on. It runs as an X11 client wherever an
// X display is reachable (on a Wayland desktop through XWayland), because only there may it
// place its own windows (the screen-area frame, the settings window, full-screen
// presentation). Its screen pictures come from the X server under X11 and from the desktop
// portal's screen cast on a Wayland session, where an X grab sees only X programs' windows.
// Both choices are plain functions of the environment, taken once.
#include <QByteArray>
#include <QString>

namespace platform::capture {

// The variables the choices read; fromProcess() takes them from the running process.
struct DesktopEnvironment {
    QByteArray qpaPlatform;    // QT_QPA_PLATFORM: the user's own choice when set
    QByteArray display;        // DISPLAY
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    QByteArray sessionType;    // XDG_SESSION_TYPE

    static DesktopEnvironment fromProcess();
    bool isWaylandSession() const;
};

struct PlatformChoice {
    // The value for QT_QPA_PLATFORM before the application object exists; empty leaves Qt's
    // own choice (the user's, or the only desktop there is).
    QByteArray qpaPlatform;
    // Why the program cannot start (no desktop at all); empty when it can.
    QString error;
    // Something the user should know although the program starts (no window placement).
    QString warning;
};

PlatformChoice choosePlatform(const DesktopEnvironment& environment);

// Sets QT_QPA_PLATFORM as chosen and prints the warning or error on standard error. False
// when the program has no desktop to run on. Call before the application object is made.
bool applyPlatformChoice();

enum class ScreenGrabberKind { Unavailable, X11, Portal };

struct GrabberChoice {
    ScreenGrabberKind kind = ScreenGrabberKind::Unavailable;
    QString error; // why there is none
};

GrabberChoice chooseScreenGrabber(const DesktopEnvironment& environment);

} // namespace platform::capture
