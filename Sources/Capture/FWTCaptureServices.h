#pragma once
// What capture sessions and sources ask of the rest of the program: feedback sounds by
// name, the alert beep, showing an error on a window, pausing spoken commands while a
// session runs, and usage events. One process-wide set; the program's parts install their
// own hooks (the speech recogniser its pause and resume), and tests install recorders.
#include "Error.h"

#include <QString>

#include <functional>

class QWidget;

struct FWTCaptureServices {
    // Plays the sound resource of that name (Resources/Sounds/<name>.wav).
    std::function<void(const QString& name)> playSound;
    std::function<void()> beep;
    // Shows the error on the window (application-wide without one) and returns at once: a
    // session still in progress must not run a nested event loop.
    std::function<void(const platform::Error& error, QWidget* window)> presentError;
    std::function<void()> pauseListening;
    std::function<void()> resumeListening;
    std::function<void(const QString& category, const QString& label)> trackEvent;

    static FWTCaptureServices& shared();
    // The program's own hooks: sounds through Qt Multimedia, the application's beep, the
    // platform alert as a window-modal sheet, the shared usage tracker; speech hooks empty
    // until the recogniser installs its own.
    static FWTCaptureServices defaults();
    // Tests only: back to defaults().
    static void resetForTesting();
};
