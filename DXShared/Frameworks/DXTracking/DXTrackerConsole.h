#pragma once

#include <QString>

// The tracker's console lines (its debug output and the queue's complaints) go to stderr.
void DXTrackerConsoleLog(const QString& line);
