#pragma once
// Makes the device sources known to the program: registers their classes with the capture
// core's registry, installs the recording tab's continuous-recording panel and, when the debug default
// "DebugTestVideoDevice" is on, offers the lavfi test device among the video devices. Called once at start, before the
// first window.
#include <QString>

inline const QString FWTDebugTestVideoDeviceKey = QStringLiteral("DebugTestVideoDevice");

class FWTCaptureSourcesInstaller {
public:
    static void install();
    // The debug setting: offers (or withdraws) the test device at once and remembers it.
    static void setOffersTestVideoDevice(bool offer);
    static bool offersTestVideoDevice();
};
