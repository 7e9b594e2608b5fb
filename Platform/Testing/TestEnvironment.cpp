#include "TestEnvironment.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace platform::testing {

namespace {
QString fromEnv(const char* name, const QString& fallback) {
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? fallback : QString::fromLocal8Bit(v);
}
} // namespace

QString temporaryHome() {
    static QTemporaryDir dir(QDir::tempPath() + "/fw-test-home-XXXXXX");
    return dir.path();
}

QString artifactsDir(const QString& area) {
    const QString root = fromEnv("FW_TEST_ARTIFACTS_DIR", QStringLiteral(FW_TEST_ARTIFACTS_DIR));
    QString path = root + "/" + area;
    // ctest runs every test in its own process, many at once: a folder per test keeps two
    // tests that pick the same file name from writing over each other's files.
    if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
        QString name = QString::fromUtf8(test->test_suite_name()) + "." + QString::fromUtf8(test->name());
        name.replace('/', '_');
        path += "/" + name;
    }
    QDir().mkpath(path);
    return path;
}

QString resourcesDir() { return fromEnv("FW_RESOURCES_DIR", QStringLiteral(FW_RESOURCES_DIR)); }

QString sourceDir() { return fromEnv("FW_SOURCE_DIR", QStringLiteral(FW_SOURCE_DIR)); }

QString findTool(const QString& name) {
    const QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty()) {
        ADD_FAILURE() << name.toStdString()
                      << " is not installed: scripts/install-deps installs every tool the tests use";
    }
    return path;
}

} // namespace platform::testing
