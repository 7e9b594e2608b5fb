/*
 * Answers version queries from a map of registered overrides, which take precedence. When no
 * override exists, it falls back to answers built from the compatibility version. A second map
 * holds readable version texts, and one mutex guards both maps.
 */
#include "Gestalt.h"

#include <map>
#include <mutex>

namespace platform {

namespace {

std::mutex& registryLock() {
    static std::mutex lock;
    return lock;
}

std::map<uint32_t, int32_t>& registry() {
    static std::map<uint32_t, int32_t> table;
    return table;
}

std::map<uint32_t, QString>& texts() {
    static std::map<uint32_t, QString> table;
    return table;
}

} // namespace

bool Gestalt::query(uint32_t selector, int32_t* response) {
    int32_t value = 0;
    bool known = true;
    {
        std::lock_guard guard(registryLock());
        const auto it = registry().find(selector);
        if (it != registry().end()) {
            if (response)
                *response = it->second;
            return true;
        }
    }
    // The lock is released by now; the switch reads only constants.
    switch (selector) {
    case SystemVersion:
        // Binary-coded decimal, 0x1095 for 10.9.5.
        value = 0x1000 | (CompatibilityMinor << 4) | CompatibilityBugFix;
        break;
    case SystemVersionMajor:
        value = CompatibilityMajor;
        break;
    case SystemVersionMinor:
        value = CompatibilityMinor;
        break;
    case SystemVersionBugFix:
        value = CompatibilityBugFix;
        break;
    default:
        known = false;
        break;
    }
    // An unknown selector still writes 0 to response before returning false.
    if (response)
        *response = value;
    return known;
}

void Gestalt::registerSelector(uint32_t selector, int32_t value) {
    std::lock_guard guard(registryLock());
    registry()[selector] = value;
}

void Gestalt::unregisterSelector(uint32_t selector) {
    std::lock_guard guard(registryLock());
    registry().erase(selector);
    // The text goes too, so versionText returns a null string afterwards.
    texts().erase(selector);
}

void Gestalt::registerVersionText(uint32_t selector, const QString& text) {
    std::lock_guard guard(registryLock());
    texts()[selector] = text;
}

QString Gestalt::versionText(uint32_t selector) {
    std::lock_guard guard(registryLock());
    const auto it = texts().find(selector);
    return it == texts().end() ? QString() : it->second;
}

} // namespace platform
