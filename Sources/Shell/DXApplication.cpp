/*
 * Forwards each bundle fact to InfoPlist unchanged, and relaunches through platform::Workspace.
 */
#include "DXApplication.h"

#include "InfoPlist.h"
#include "Workspace.h"

#include <QCoreApplication>

namespace DXApplication {

QString bundleName() { return InfoPlist::bundleName(); }
QString bundleVersion() { return InfoPlist::bundleVersion(); }
QString localizedBundleName() { return InfoPlist::localizedBundleName(); }
QString shortVersionString() { return InfoPlist::shortVersionString(); }
qint64 bundleVersionAsNumber() { return InfoPlist::bundleVersionAsNumber(); }
QString bundleHelpBookName() { return InfoPlist::bundleHelpBookName(); }
QString fullProductName() { return InfoPlist::fullProductName(); }

bool relaunch() {
    // Quit only after the new instance has started; on failure nothing quits and false is
    // returned. quit() only asks the event loop to exit, so true comes back first.
    if (!platform::Workspace::relaunchApplication()) {
        return false;
    }
    QCoreApplication::quit();
    return true;
}

} // namespace DXApplication
