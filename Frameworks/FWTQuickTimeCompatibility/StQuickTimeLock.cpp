#include "StQuickTimeLock.h"

// Ties the movie-toolbox lock to the shared named lock's scope.
StQuickTimeLock::StQuickTimeLock() : StNamedLock(QStringLiteral("QuickTimeLock")) {}

StQuickTimeLock::~StQuickTimeLock() = default;
