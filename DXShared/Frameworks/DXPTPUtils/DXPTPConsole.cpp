/*
 * Defines the library's console category and logs each line as unquoted info.
 */
#include "DXPTPConsole.h"

Q_LOGGING_CATEGORY(DXPTPConsoleCategory, "dxptputils")

void DXPTPConsoleLog(const QString& line) { qCInfo(DXPTPConsoleCategory).noquote() << line; }
