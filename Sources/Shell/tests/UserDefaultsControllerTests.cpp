/*
 * Tests the exchange folder that FWTUserDefaultsController keeps under the caches folder, and the
 * registration of factory defaults. ExchangeFolder points XDG_CACHE_HOME at a path inside a
 * temporary folder that does not exist yet, and restores the old value afterwards. folder() and
 * touch() build paths inside the exchange folder. The tests cover creating the folder with its
 * parents, a file or missing permissions in the way, and which leftover preview and render files
 * the clean-up removes.
 */
#include "FWTUserDefaultsController.h"
#include "OffscreenPlatform.h"
#include "StandardPaths.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace platform;

namespace {

// Each test points the caches folder at a folder of its own.
class ExchangeFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        // The old value is saved so TearDown can put it back.
        savedCache = qgetenv("XDG_CACHE_HOME");
        caches = root.filePath(QStringLiteral("cache"));
        // The caches path is set but not created, so the first test can check that missing parents
        // are made.
        qputenv("XDG_CACHE_HOME", caches.toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_CACHE_HOME", savedCache); }

    QString folder() const { return QDir(caches).filePath(FWTExchangeFolderName); }
    void touch(const QString& name) const {
        QFile file(QDir(folder()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir root;
    QByteArray savedCache;
    QString caches;
};

TEST_F(ExchangeFolder, MadeWhenMissingWithItsParents) {
    ASSERT_FALSE(QFileInfo::exists(caches)); // a fresh account without a caches folder
    Error error;
    // exchangeFolder creates both the caches folder and the exchange folder, answers the path and
    // leaves the error null.
    EXPECT_EQ(FWTUserDefaultsController::exchangeFolder(&error), folder());
    EXPECT_TRUE(error.isNull());
    EXPECT_TRUE(QFileInfo(folder()).isDir());
    EXPECT_EQ(QFileInfo(folder()).fileName(), QStringLiteral("com.draxo.Framewright.temporaryImages"));
}

TEST_F(ExchangeFolder, AFileInTheWayIsReportedAndNoPathReturned) {
    ASSERT_TRUE(QDir().mkpath(caches));
    // A plain file at the folder's own path stops the folder from being made.
    QFile blocker(folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Error error;
    EXPECT_TRUE(FWTUserDefaultsController::exchangeFolder(&error).isEmpty());
    EXPECT_FALSE(error.isNull());
    // The error carries the failing path under FilePathErrorKey.
    EXPECT_EQ(error.userInfo().value(FilePathErrorKey).toString(), folder());
    // The clean-up then removes nothing and leaves the file alone.
    EXPECT_EQ(FWTUserDefaultsController::cleanupExchangeFolder(), 0);
    EXPECT_TRUE(QFileInfo(folder()).isFile());
}

TEST_F(ExchangeFolder, AnUnwritableCachesFolderIsReported) {
    ASSERT_TRUE(QDir().mkpath(caches));
    // Leaves the owner read and execute rights only, so nothing can be created inside.
    QFile::setPermissions(caches, QFile::ReadOwner | QFile::ExeOwner);
    // An account that ignores folder permissions could still write here, which would make the
    // check meaningless, so the test skips.
    if (QFileInfo(caches).isWritable()) {
        GTEST_SKIP() << "running with privileges that ignore folder permissions";
    }
    Error error;
    EXPECT_TRUE(FWTUserDefaultsController::exchangeFolder(&error).isEmpty());
    EXPECT_FALSE(error.isNull());
    // Write permission is restored so the temporary folder can be deleted.
    QFile::setPermissions(caches, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(ExchangeFolder, CleanUpRemovesPreviewAndRenderMoviesOnly) {
    // The first clean-up makes the missing folder and removes nothing.
    EXPECT_EQ(FWTUserDefaultsController::cleanupExchangeFolder(), 0); // made, nothing removed
    ASSERT_TRUE(QFileInfo(folder()).isDir());
    // Each row names a file and whether the clean-up removes it. Only names that start with
    // ".fwtPreview" or ".fwtPrevRender" go, and a name carrying a live process's pid stays.
    const struct {
        const char* name;
        bool removed;
    } rows[] = {
        {".fwtPreview_1.mov", true},
        {".fwtPreview", true},
        {".fwtPrevRender_3.mov.noindex", true}, // what the renderer writes
        {".fwtPrefRender_3.mov", false},        // nothing writes this name
        {"frame.tiff", false},
        {"my.fwtPreview.mov", false}, // the words later in the name do not count
        {"fwtPreview.mov", false},
        {".fwtPreview_2000000000_1000001.mov.noindex", true}, // its process is gone
        {".fwtPrevRender_2000000000_1000002.mov.noindex", true},
    };
    // Another running instance's files stay (this test's own process stands in for it).
    const QString pid = QString::number(QCoreApplication::applicationPid());
    // These names carry this process's pid, which counts as a running instance, so both files must
    // survive.
    const QString livePreview = QStringLiteral(".fwtPreview_%1_1000001.mov.noindex").arg(pid);
    const QString liveRender = QStringLiteral(".fwtPrevRender_%1_1000002.mov.noindex").arg(pid);
    touch(livePreview);
    touch(liveRender);
    for (const auto& row : rows) {
        touch(QString::fromLatin1(row.name));
    }
    // A folder with the preview prefix is removed with its contents.
    ASSERT_TRUE(QDir().mkpath(QDir(folder()).filePath(QStringLiteral(".fwtPreview_dir/inner"))));
    // The five files marked true plus the .fwtPreview_dir folder make 6. The folder counts once,
    // and its inner contents are not counted.
    EXPECT_EQ(FWTUserDefaultsController::cleanupExchangeFolder(), 6);
    EXPECT_TRUE(QFileInfo::exists(QDir(folder()).filePath(livePreview)));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder()).filePath(liveRender)));
    for (const auto& row : rows) {
        EXPECT_EQ(!QFileInfo::exists(QDir(folder()).filePath(QString::fromLatin1(row.name))), row.removed) << row.name;
    }
    EXPECT_FALSE(QFileInfo::exists(QDir(folder()).filePath(QStringLiteral(".fwtPreview_dir"))));
}

TEST(FactoryDefaults, RegisteredBelowTheUsersValues) {
    UserDefaults::resetStandardUserDefaultsForTesting();
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // The user's value is written before the defaults are registered, so the check below can show
    // that registration does not override it.
    defaults.setBool(false, QStringLiteral("Play Capture Feedback Sound"));
    ASSERT_TRUE(FWTUserDefaultsController::registerPreferenceDefaults());
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("Should Open Untitled File")));
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("Play Capture Feedback Sound"))); // the user's value stays
    // Speech Recognition is registered with 0, and contains() confirms it is really present, not
    // just read as a missing value.
    EXPECT_EQ(defaults.registrationDomain().value(QStringLiteral("Speech Recognition")).toInt(), 0);
    EXPECT_TRUE(defaults.registrationDomain().contains(QStringLiteral("Speech Recognition")));
    // The consent question must still be asked.
    EXPECT_FALSE(defaults.registrationDomain().contains(QStringLiteral("GA_ASKED")));
    EXPECT_FALSE(defaults.registrationDomain().contains(QStringLiteral("GA_ENABLED")));
    // Never written to the user's own file.
    EXPECT_EQ(defaults.persistentDomain().size(), 1);
    // Reset again so these defaults do not leak into later tests.
    UserDefaults::resetStandardUserDefaultsForTesting();
}

} // namespace
