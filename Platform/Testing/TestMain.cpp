// The main of every test binary: a private home, then the Qt application object, then tests.
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>

#ifdef FW_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);

    // Listing tests must not need a display or touch the file system.
    if (::testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }

    const QString home = platform::testing::temporaryHome();
    qputenv("HOME", home.toLocal8Bit());
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString path = home + "/" + QString::fromLatin1(var).toLower();
        QDir().mkpath(path);
        qputenv(var, path.toLocal8Bit());
    }
    qputenv("XDG_VIDEOS_DIR", (home + "/Videos").toLocal8Bit());

#ifndef FW_TEST_GUI
    // Tests without a display label never need a window system.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
#endif

    TestApplication app(argc, argv);
    TestApplication::setOrganizationName("Draxo");
    TestApplication::setApplicationName("FramewrightTests");
    return RUN_ALL_TESTS();
}
