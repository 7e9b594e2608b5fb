#pragma once

#include <QString>

// What the application object tells about itself (the main bundle's facts), and relaunching.
namespace DXApplication {

QString bundleName();
QString bundleVersion();
QString localizedBundleName();
QString shortVersionString();
qint64 bundleVersionAsNumber();
QString bundleHelpBookName();
QString fullProductName();

// Starts the application again and quits this instance; false when the new one could not be
// started (this one then keeps running).
bool relaunch();

} // namespace DXApplication
