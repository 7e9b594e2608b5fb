#pragma once
// Tells the next launch that this one ended abnormally. start() writes a marker file and
// installs a handler for the fatal signals (segmentation fault, bus error, abort, illegal
// instruction, floating-point error) that notes the signal in the marker and lets the process
// die as it would have; finish() removes the marker when the program ends normally. A marker
// found by configure() means the last session crashed (or was killed before it could finish).
#include <QString>

namespace platform {

class CrashMarker {
public:
    // Reads whether the previous session left its marker behind. The marker stays until
    // start() writes the new one, so a second configure() in the same run answers the same.
    static void configure(const QString& markerPath);
    static bool lastSessionCrashed();
    // The signal number that ended the last session (0 when unknown or when it did not crash).
    static int lastSessionSignal();

    // Writes this session's marker and installs the fatal-signal handlers.
    static bool start();
    static bool isStarted();
    // Removes the marker and restores the default signal handlers (a normal end).
    static void finish();

    static QString markerPath();
    // Tests: forgets the state and restores the default handlers, leaving files alone.
    static void resetForTesting();
};

} // namespace platform
