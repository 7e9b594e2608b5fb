#pragma once

#include <QString>

// Lines the library writes to the application's log.
void DXPTPLogTimeout(const QString& line);
