/*
 * Turns a byte count into text in binary units; 1536 divides once to 1.5 and, being under 10,
 * reads "1.5 KB".
 */
#include "shell/design/format_bytes.h"

QString formatBytes(std::optional<double> bytes)
{
    if (!bytes || *bytes <= 0)
        return QStringLiteral("0 B");
    static const char *const units[] = {"B", "KB", "MB", "GB", "TB"};
    double value = *bytes;
    int unit = 0;
    // The unit < 4 bound stops at TB, so larger values stay in TB.
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    const QString number = (value >= 10 || unit == 0) ? QString::number(qRound64(value))
                                                      : QString::number(value, 'f', 1);
    return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}
