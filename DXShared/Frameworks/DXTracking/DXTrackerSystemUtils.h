#pragma once

// The values that describe the computer and the application in every hit. They describe
// this system as it is (a Linux desktop): "X11" and "Linux x86_64" as browsers on it say,
// and the kernel's version.

#include <QString>

class DXTrackerSystemUtils {
public:
    static QString model();            // the DMI product name; "unknown" when unreadable
    static QString arch();             // "x86_64", "x86", "ppc", "ppc64", else "unknown"
    static QString os();               // "X11"
    static QString osVersion();        // "%i.%i.%i" of the kernel release
    static QString osName();           // "Linux x86_64"
    static QString appName();          // the program's file name without extension; "" when none
    static QString appVersion();       // short version, else bundle version, else ""
    static QString locale();           // the first of the application's preferred localizations ("en")
    static QString screenResolution(); // "%ix%i" of the primary screen; "0x0" without one
    static QString screenColorDepth(); // "%i-color-components" of the primary screen
    // The text of a kernel parameter ("kernel.osrelease" reads /proc/sys/kernel/osrelease);
    // "hw.model" answers model(). Empty when there is none.
    static QString hardwareByKey(const QString& key);
};
