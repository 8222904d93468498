#pragma once

#include <QLoggingCategory>

// The live area: the fleet, its status feed and polls, the dashboard and the wall.
Q_DECLARE_LOGGING_CATEGORY(lcLive)
