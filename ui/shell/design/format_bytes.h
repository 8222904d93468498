#pragma once

#include <QString>

#include <optional>

// "1.5 KB", "10 KB", "0 B": divide by 1024 while at least 1024 and a larger unit remains;
// whole numbers from 10 up (and for bytes), else one decimal. Absent, zero or negative gives
// "0 B".
QString formatBytes(std::optional<double> bytes);
