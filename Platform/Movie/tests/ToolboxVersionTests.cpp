// The toolbox answers the platform's version query, so launch checks find a movie toolbox.
#include "ToolboxVersion.h"

#include "Gestalt.h"

#include <gtest/gtest.h>

using platform::Gestalt;

TEST(ToolboxVersion, RegisteredWhenTheLibraryLoads) {
    // Nothing in this test registers it: loading the library did.
    int32_t word = 0;
    ASSERT_TRUE(Gestalt::query(Gestalt::QuickTimeVersion, &word));
    // The launch check compares as a signed number against 7.6.3.
    EXPECT_GE(word, 0x07630000);
    EXPECT_EQ(word, moviekit::ToolboxVersionWord);
    EXPECT_EQ(Gestalt::versionText(Gestalt::QuickTimeVersion), "7.6.3");
    // The profile's "%d.%d.%d" reading of the word gives the same text.
    EXPECT_EQ(QStringLiteral("%1.%2.%3").arg(word >> 24).arg((word >> 20) & 0xF).arg((word >> 16) & 0xF), "7.6.3");
}

TEST(ToolboxVersion, RegistersAgainAfterBeingForgotten) {
    Gestalt::unregisterSelector(Gestalt::QuickTimeVersion);
    int32_t word = -1;
    EXPECT_FALSE(Gestalt::query(Gestalt::QuickTimeVersion, &word));
    EXPECT_EQ(word, 0);
    EXPECT_TRUE(Gestalt::versionText(Gestalt::QuickTimeVersion).isNull());
    moviekit::registerToolboxVersion();
    EXPECT_TRUE(Gestalt::query(Gestalt::QuickTimeVersion, &word));
    EXPECT_EQ(word, moviekit::ToolboxVersionWord);
    EXPECT_EQ(Gestalt::versionText(Gestalt::QuickTimeVersion), moviekit::ToolboxVersionText);
}
