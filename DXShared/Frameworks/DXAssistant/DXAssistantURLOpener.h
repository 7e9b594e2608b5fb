#pragma once

// Every address the assistant library hands to the desktop goes through here: only https
// pages, mailto messages and local files are opened; anything else (plain http, other
// schemes from the network) is refused and logged. Tests install a handler that records the
// addresses instead of starting programs.

#include <QUrl>

#include <functional>

namespace DXAssistantURLOpener {

// Whether the address may be opened.
bool isOpenable(const QUrl& url);
// Opens it with the user's program; false when refused or nothing could be started.
bool open(const QUrl& url);

// Tests: replaces the desktop (an empty function restores it).
void setHandlerForTesting(std::function<bool(const QUrl&)> handler);

} // namespace DXAssistantURLOpener
