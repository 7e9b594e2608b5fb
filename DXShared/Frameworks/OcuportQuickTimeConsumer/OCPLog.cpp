/*
 * Defines the log category; info messages and above show by default.
 */
#include "OCPLog.h"

Q_LOGGING_CATEGORY(lcOcuport, "framewright.ocuport", QtInfoMsg)
