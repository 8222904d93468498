#pragma once

#include <QLoggingCategory>

// The Settings page: operational settings, retention, data permissions, releases.
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
