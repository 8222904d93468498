#pragma once

#include <QLoggingCategory>

// The employee accounts panel, its add dialog and its account drawer.
Q_DECLARE_LOGGING_CATEGORY(lcEmployeeAccounts)
