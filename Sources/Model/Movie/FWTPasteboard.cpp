/*
 * Hands out the general pasteboard: an installed one when set, otherwise a lazily made system
 * clipboard.
 */
#include "FWTPasteboard.h"

#include "FWTSystemPasteboard.h"

namespace {
// Not owned here; null means the system clipboard is answered.
FWTPasteboard* sInstalled = nullptr;
}

FWTPasteboard& FWTPasteboard::generalPasteboard() {
    // A function-local static, built on the first call whether or not a pasteboard is installed.
    static FWTSystemPasteboard system;
    return sInstalled ? *sInstalled : system;
}

void FWTPasteboard::setGeneralPasteboard(FWTPasteboard* pasteboard) { sInstalled = pasteboard; }
