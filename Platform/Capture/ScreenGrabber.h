#pragma once
// Copies a rectangle of the desktop into a BGRA bitmap. One grabber belongs to one thread
// (it holds its own connection to the display server). The X11 grabber reads through
// shared memory (MIT-SHM) when the server offers it; other kinds of desktop (a portal and
// PipeWire on Wayland) can sit beside it behind this interface.
#include "Bitmap.h"

#include <QRect>
#include <QString>

#include <functional>
#include <memory>

namespace platform::capture {

class ScreenGrabber {
public:
    virtual ~ScreenGrabber();
    // The rectangle in desktop pixels (top-left origin), clipped to the desktop; a null
    // bitmap and the reason when nothing could be read.
    virtual imaging::Bitmap grab(const QRect& rectangle, QString* error) = 0;
    // The whole desktop in desktop pixels.
    virtual QRect desktopBounds() const = 0;
    // Whether pictures travel through shared memory.
    virtual bool usesSharedMemory() const = 0;

    using Factory = std::function<std::unique_ptr<ScreenGrabber>(QString* error)>;
    // The grabber of this session's desktop (the X11 one when an X display is reachable);
    // null and the reason when there is none.
    static std::unique_ptr<ScreenGrabber> createDefault(QString* error);
};

// The X11 grabber: its own connection to $DISPLAY (or the named display).
std::unique_ptr<ScreenGrabber> createX11ScreenGrabber(const QString& displayName, QString* error);

} // namespace platform::capture
