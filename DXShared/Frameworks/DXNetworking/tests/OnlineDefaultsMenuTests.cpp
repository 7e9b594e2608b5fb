/*
 * Checks the menu actions DXOnlineDefaults makes from its table, with an unresolvable server so
 * the table comes from the fallback resource; URL opening goes through the testing hook into a
 * list instead of the system.
 */
#include "DXOnlineDefaults.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTemporaryDir>

namespace {

// The .invalid host never answers and the cache lives in the temporary folder; waitUntilIdle lets
// the first load attempt end before anything is looked up.
std::unique_ptr<DXOnlineDefaults> offlineDefaults(const QTemporaryDir& dir) {
    DXOnlineDefaults::Configuration c;
    c.name = QStringLiteral("Framewright");
    c.version = QStringLiteral("1");
    c.server = QUrl(QStringLiteral("https://no-such-host.invalid"));
    c.cacheFolder = dir.filePath(QStringLiteral("cache"));
    c.fallbackPath = platform::testing::resourcesDir() + QStringLiteral("/Framewright.xml");
    auto defaults = std::make_unique<DXOnlineDefaults>(c);
    defaults->waitUntilIdle();
    return defaults;
}

} // namespace

TEST(OnlineDefaultsMenu, ItemsOpenTheirKeysUrlAndCarryTheKey) {
    QTemporaryDir dir;
    auto defaults = offlineDefaults(dir);
    QList<QUrl> opened;
    DXOnlineDefaults::setURLOpenerForTesting([&opened](const QUrl& url) {
        opened << url;
        return true;
    });

    // A key with no address in the table and a key that is not known both give no item.
    EXPECT_EQ(defaults->menuItemForURLKey(DXUpsale1to1RemoteCoaching), nullptr) << "no address, no item";
    EXPECT_EQ(defaults->menuItemForURLKey(QStringLiteral("Unknown")), nullptr);

    auto item = defaults->menuItemForURLKey(DXFaqURLKey);
    ASSERT_NE(item, nullptr);
    // The action's data holds the key it was made for.
    EXPECT_EQ(item->data().toString(), DXFaqURLKey);
    EXPECT_EQ(item->text(), QStringLiteral("Frequently Asked Questions")) << "title from DXOnlineDefaults.strings";
    EXPECT_TRUE(item->shortcut().isEmpty());
    item->trigger();
    EXPECT_EQ(opened, QList<QUrl>{defaults->URLForKey(DXFaqURLKey)});

    int calls = 0;
    // menuItemForKey with a callback: triggering the action calls the callback once with the
    // action itself, and a key without a title shows the key as text.
    auto custom = defaults->menuItemForKey(QStringLiteral("NoTitleForThis"), [&calls](QAction* a) {
        ++calls;
        EXPECT_EQ(a->data().toString(), QStringLiteral("NoTitleForThis"));
    });
    EXPECT_EQ(custom->text(), QStringLiteral("NoTitleForThis")) << "the key itself without a title";
    custom->trigger();
    EXPECT_EQ(calls, 1);
    // Clears the hook so later tests open URLs normally again.
    DXOnlineDefaults::setURLOpenerForTesting(nullptr);
}
