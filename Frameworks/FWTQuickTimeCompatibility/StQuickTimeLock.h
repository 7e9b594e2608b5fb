#pragma once

#include "StNamedLock.h"

// Serialises use of the movie toolbox across threads: the named lock "QuickTimeLock".
class StQuickTimeLock : public StNamedLock {
public:
    StQuickTimeLock();
    ~StQuickTimeLock() override;
};
