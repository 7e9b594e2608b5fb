#pragma once

#include <QLoggingCategory>

// The link's log lines ("framewright.ocuport"; debug lines are off unless enabled).
Q_DECLARE_LOGGING_CATEGORY(lcOcuport)
