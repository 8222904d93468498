#pragma once

#include <QLoggingCategory>

// Saving to this computer: the archive sync and its panel.
Q_DECLARE_LOGGING_CATEGORY(lcMedia)
