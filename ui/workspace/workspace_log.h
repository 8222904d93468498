#pragma once

#include <QLoggingCategory>

// The employee workspace: its entry, its frame and its pages.
Q_DECLARE_LOGGING_CATEGORY(lcWorkspace)
