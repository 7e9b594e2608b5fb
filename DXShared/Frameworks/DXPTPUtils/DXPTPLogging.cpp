/*
 * Forwards each timeout line unchanged to the library's console log.
 */
#include "DXPTPLogging.h"

#include "DXPTPConsole.h"

void DXPTPLogTimeout(const QString& line) {
    DXPTPConsoleLog(line);
}
