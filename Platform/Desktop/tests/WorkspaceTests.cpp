/*
 * Tests the file-system helpers of Workspace: icons exist only for paths that exist, display names
 * come from a desktop entry's Name or from the file name, and a reveal fails when no path exists.
 */
#include "OffscreenPlatform.h"
#include "Workspace.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace platform;

namespace {

TEST(Workspace, IconsExistOnlyForExistingFiles) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("clip.mov"));
    // An empty file is enough, because only existence matters here.
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_FALSE(Workspace::iconForFile(file).isNull());
    EXPECT_FALSE(Workspace::iconForFile(dir.path()).isNull());
    // A tilde is expanded to the home folder rather than taken as a literal name.
    EXPECT_FALSE(Workspace::iconForFile(QStringLiteral("~")).isNull()); // the home folder
    EXPECT_TRUE(Workspace::iconForFile(dir.filePath(QStringLiteral("missing"))).isNull());
}

TEST(Workspace, ApplicationDisplayNames) {
    QTemporaryDir dir;
    const QString entry = dir.filePath(QStringLiteral("org.example.Paint.desktop"));
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nName=Example Paint\nExec=paint %F\n");
    file.close();
    EXPECT_EQ(Workspace::displayNameForApplication(entry), QStringLiteral("Example Paint"));
    // A path that is not a desktop entry gives its base name without the suffix, e.g.
    // /opt/Paint.app gives Paint.
    EXPECT_EQ(Workspace::displayNameForApplication(QStringLiteral("/opt/Paint.app")), QStringLiteral("Paint"));
}

TEST(Workspace, RevealRefusesWhenNoPathExists) {
    EXPECT_FALSE(Workspace::revealInFileManager({QStringLiteral("/no/such/file/anywhere")}));
    EXPECT_FALSE(Workspace::revealInFileManager({}));
}

} // namespace
