#include "KeyCodes.h"
#include "KeyboardLayout.h"
#include "OffscreenPlatform.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct LayoutCase {
    const char* layout;
    const char* variant;
    int keyCode;
    const char* character; // UTF-8
};

// Characters of keys by position, from xkb-data's layouts.
const LayoutCase Cases[] = {
    {"us", "", KeyCodes::KeyA, "a"},
    {"us", "", 18, "1"},
    {"us", "", 50, "`"},
    {"us", "", 44, "/"},
    {"us", "", KeyCodes::KeySpace, " "},
    {"us", "", KeyCodes::Keypad1, "1"}, // level 1 of the keypad is the digit
    {"us", "", KeyCodes::KeyF5, ""},    // function keys type nothing
    {"us", "", KeyCodes::KeyLeftArrow, ""},
    {"us", "", KeyCodes::KeyShift, ""},
    {"us", "", 200, ""}, // not a key
    {"de", "", 6, "y"},  // the Z position types y on a German keyboard
    {"de", "", 16, "z"},
    {"de", "", 41, "\xc3\xb6"},      // ö
    {"fr", "", KeyCodes::KeyA, "q"}, // AZERTY
    {"fr", "", 12, "a"},
    {"ru", "", KeyCodes::KeyA, "\xd1\x84"}, // ф
    {"us", "intl", 39, ""},                 // the apostrophe is a dead key there
};

TEST(KeyboardLayout, CharactersByPosition) {
    for (const LayoutCase& c : Cases) {
        auto layout = KeyboardLayout::fromNames(QString::fromLatin1(c.layout), QString::fromLatin1(c.variant));
        ASSERT_TRUE(layout) << c.layout;
        EXPECT_EQ(layout->characterForKeyCode(c.keyCode), QString::fromUtf8(c.character))
            << c.layout << "(" << c.variant << ") key " << c.keyCode;
    }
}

TEST(KeyboardLayout, AsciiCapability) {
    const std::pair<const char*, bool> table[] = {
        {"us", true}, {"de", true}, {"fr", true}, {"ru", false}, {"gr", false}, {"il", false},
    };
    for (const auto& [name, ascii] : table) {
        auto layout = KeyboardLayout::fromNames(QString::fromLatin1(name));
        ASSERT_TRUE(layout) << name;
        EXPECT_EQ(layout->isAsciiCapable(), ascii) << name;
    }
}

TEST(KeyboardLayout, UnknownLayoutIsRefused) {
    EXPECT_FALSE(KeyboardLayout::fromNames(QStringLiteral("no-such-layout-xyz")));
}

TEST(KeyboardLayout, CurrentLayoutFollowsTheEnvironmentOffscreen) {
    qputenv("XKB_DEFAULT_LAYOUT", "ru");
    KeyboardLayout::reload();
    EXPECT_FALSE(KeyboardLayout::current().isAsciiCapable());
    // Key equivalents keep their letters: a non-ASCII layout falls back to the US one.
    EXPECT_EQ(KeyboardLayout::asciiCharacterForKeyCode(KeyCodes::KeyA), QStringLiteral("a"));
    EXPECT_EQ(KeyboardLayout::current().characterForKeyCode(KeyCodes::KeyA), QString::fromUtf8("\xd1\x84"));

    qputenv("XKB_DEFAULT_LAYOUT", "de");
    KeyboardLayout::reload();
    EXPECT_EQ(KeyboardLayout::asciiCharacterForKeyCode(6), QStringLiteral("y"));

    qunsetenv("XKB_DEFAULT_LAYOUT");
    KeyboardLayout::reload();
    EXPECT_EQ(KeyboardLayout::asciiCharacterForKeyCode(6), QStringLiteral("z"));
}

} // namespace
