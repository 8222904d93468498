/*
 * Decides whether a file or folder name is one Windows reserves for a device. It compares the part
 * before the first dot, with trailing spaces removed and letters upper-cased, against the fixed
 * device names and the numbered COM and LPT ports.
 */
#include "names/windows_names.h"

#include <QStringList>

namespace windows_names {

bool isReservedDeviceName(const QString &name)
{
    // Only the text before the first dot counts: "com1.tar.gz" gives the stem "com1", which
    // becomes "COM1" and is reserved.
    QString stem = name.section(u'.', 0, 0);
    while (stem.endsWith(u' '))
        stem.chop(1);
    stem = stem.toUpper();
    static const QStringList names = {QStringLiteral("CON"),    QStringLiteral("PRN"),
                                      QStringLiteral("AUX"),    QStringLiteral("NUL"),
                                      QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    if (names.contains(stem))
        return true;
    if (stem.size() == 4 &&
        (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT")))) {
        const QChar d = stem.at(3);
        return (d >= u'1' && d <= u'9') || d == u'\u00b9' || d == u'\u00b2' || d == u'\u00b3';
    }
    return false;
}

} // namespace windows_names
