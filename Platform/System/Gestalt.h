#pragma once

// Version words by four-character selector, as the original platform's version query
// answered them. Linux has no such words: the system answers a fixed compatibility version
// (the launch checks compare against minimums of the original platform), and the movie
// toolbox registers its own word under 'qtim' when it is loaded. The real Linux versions
// are in the texts (SystemVersion, DXSystemVersionString).

#include <QString>

#include <cstdint>
#include <functional>

namespace platform {

// 'abcd' as a 32-bit word, first character in the top byte.
constexpr uint32_t fourCC(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8)
           | uint32_t(uint8_t(s[3]));
}

class Gestalt {
public:
    static constexpr uint32_t SystemVersion = fourCC("sysv");
    static constexpr uint32_t SystemVersionMajor = fourCC("sys1");
    static constexpr uint32_t SystemVersionMinor = fourCC("sys2");
    static constexpr uint32_t SystemVersionBugFix = fourCC("sys3");
    static constexpr uint32_t QuickTimeVersion = fourCC("qtim");

    // The compatibility system version: 10.9.5, so every "or higher" test of the original
    // platform passes.
    static constexpr int32_t CompatibilityMajor = 10;
    static constexpr int32_t CompatibilityMinor = 9;
    static constexpr int32_t CompatibilityBugFix = 5;

    // Fills *response and returns true when the selector is known; false and 0 otherwise.
    static bool query(uint32_t selector, int32_t* response);

    // Answers a selector from now on (replacing a built-in answer; tests use this to act as
    // an older system). Thread-safe.
    static void registerSelector(uint32_t selector, int32_t value);
    // Forgets a registered answer and text (built-in answers come back).
    static void unregisterSelector(uint32_t selector);

    // A readable version text beside a word (the movie toolbox registers its version and the
    // media libraries under it under 'qtim'); null when none was registered.
    static void registerVersionText(uint32_t selector, const QString& text);
    static QString versionText(uint32_t selector);
};

} // namespace platform
