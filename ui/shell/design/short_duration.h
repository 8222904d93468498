#pragma once

#include <QString>

// The short duration text of recordings and the employee's views: whole seconds (negative
// counts as 0) as "{h}h {m}m" with hours, "{m}m {s}s" with minutes, else "{s}s".
QString formatShortDuration(double seconds);
