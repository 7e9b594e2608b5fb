#pragma once

#include <QByteArray>
#include <QtGlobal>

// Widget tests of the desktop layer run on Qt's offscreen platform whatever display the test
// run has: they need the application object of the gui test main, not a screen, and must
// behave the same with and without Xvfb. Including this header sets the platform before the
// test main makes the application object (dynamic initialisation runs before main()).
namespace platform::testing {

inline const bool offscreenPlatformForced = [] {
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    return true;
}();

} // namespace platform::testing
