#pragma once

#include <QLoggingCategory>

// The Administrators page and its dialogs.
Q_DECLARE_LOGGING_CATEGORY(lcAdmins)
