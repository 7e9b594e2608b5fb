#pragma once

#include <QLoggingCategory>
#include <QString>

// The library's own parse and protocol lines go to the system console (stderr through Qt's
// message handler), not into the application's log file. Tests capture them with a message
// handler filtered on this category.
Q_DECLARE_LOGGING_CATEGORY(DXPTPConsoleCategory)

void DXPTPConsoleLog(const QString& line);
