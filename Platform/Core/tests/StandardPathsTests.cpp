/*
 * Tests StandardPaths, which maps home-folder places such as Library/Application Support,
 * Library/Caches, Library/Preferences and Movies to the XDG directories named in the environment,
 * and leaves other paths alone. temporaryHome supplies a home whose XDG variables point inside it,
 * which the first assertion checks.
 */
#include "StandardPaths.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>

using platform::StandardPaths;

TEST(StandardPaths, MapsTheHomeFolderPlacesToXdgPlaces) {
    const QString home = platform::testing::temporaryHome();
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString videos = qEnvironmentVariable("XDG_VIDEOS_DIR");
    ASSERT_TRUE(data.startsWith(home));

    // Both "~" and the absolute home path are expanded; ".." is resolved before matching, so
    // Caches/../Application Support maps to data; CachesOld matches no place because whole path
    // components must match; paths outside home and relative paths stay as they are.
    const struct {
        QString original;
        QString mapped;
    } cases[] = {
        {"~/Library/Application Support/Framewright/Presets.plist", data + "/Framewright/Presets.plist"},
        {home + "/Library/Application Support/Framewright", data + "/Framewright"},
        {"~/Library/Application Support", data},
        {"~/Library/Caches/com.draxo.Framewright.temporaryImages", cache + "/com.draxo.Framewright.temporaryImages"},
        {"~/Library/Preferences/com.draxo.Framewright.plist", config + "/com.draxo.Framewright.plist"},
        {"~/Movies/Holiday.mov", videos + "/Holiday.mov"},
        {"~/Library/Caches/../Application Support/x", data + "/x"},
        {"~/Library/CachesOld/x", home + "/Library/CachesOld/x"},
        {"~/Documents/a.mov", home + "/Documents/a.mov"},
        {"~", home},
        {"/tmp/elsewhere/Library/Caches/x", "/tmp/elsewhere/Library/Caches/x"},
        {"relative/Library/Caches", "relative/Library/Caches"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.original.toStdString());
        // Expected values pass through cleanPath, so they compare in the same normalized form as
        // the result.
        EXPECT_EQ(StandardPaths::mapHomePath(c.original), QDir::cleanPath(c.mapped));
    }
    EXPECT_EQ(StandardPaths::preferencesFile("com.draxo.Framewright"), config + "/com.draxo.Framewright.plist");
}

TEST(StandardPaths, FollowsTheEnvironmentAndIgnoresRelativeXdgValues) {
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    const QString home = platform::testing::temporaryHome();
    // A relative XDG_CACHE_HOME is ignored, falling back to home/.cache, while an absolute one is
    // followed by mapHomePath at once.
    qputenv("XDG_CACHE_HOME", "not/absolute");
    EXPECT_EQ(StandardPaths::cachesDirectory(), home + "/.cache");
    qputenv("XDG_CACHE_HOME", (home + "/other-cache").toLocal8Bit());
    EXPECT_EQ(StandardPaths::mapHomePath("~/Library/Caches/x"), home + "/other-cache/x");
    // Restores the variable so later tests see the value that was set before.
    qputenv("XDG_CACHE_HOME", saved);

    const QByteArray savedVideos = qgetenv("XDG_VIDEOS_DIR");
    // With XDG_VIDEOS_DIR unset, the movies folder falls back to home/Videos.
    qunsetenv("XDG_VIDEOS_DIR");
    EXPECT_EQ(StandardPaths::moviesDirectory(), home + "/Videos");
    qputenv("XDG_VIDEOS_DIR", savedVideos);
}
