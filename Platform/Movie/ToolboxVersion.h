#pragma once

#include <QString>

#include <cstdint>

namespace moviekit {

// The version this toolbox answers to the platform's version query under 'qtim': the launch
// checks and the log and profile headers look for a movie toolbox there. The word has the
// query's layout (major version in the top byte, minor and patch in the next two 4-bit
// fields, then the release stage, 0x80 for a final release) and names the oldest toolbox
// whose behaviour this one provides.
inline constexpr int32_t ToolboxVersionWord = 0x07638000;
inline const QString ToolboxVersionText = QStringLiteral("7.6.3");

// Registers the word and the text. Loading the library does this already; calling it again
// (after a test unregistered the selector) registers them anew.
void registerToolboxVersion();

} // namespace moviekit
