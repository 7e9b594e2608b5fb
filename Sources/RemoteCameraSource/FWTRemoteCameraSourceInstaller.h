#pragma once
// Makes the remote camera known to the program: registers its source class with the
// capture core's registry. Called once at start, before the first window.
class FWTRemoteCameraSourceInstaller {
public:
    static void install();
};
