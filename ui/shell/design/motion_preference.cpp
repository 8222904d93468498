#include "shell/design/motion_preference.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <QSettings>
#include <QStandardPaths>
#endif

bool platformPrefersReducedMotion()
{
#ifdef Q_OS_WIN
    // "Show animations in Windows" off: the setting browsers read as reduced motion.
    BOOL animations = TRUE;
    if (SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animations, 0))
        return animations == FALSE;
    return false;
#else
    // KDE Plasma writes an animation speed of 0 when animations are switched off. Other
    // desktops keep the choice where a Qt program cannot read it cheaply.
    const QString kdeGlobals =
        QStandardPaths::locate(QStandardPaths::GenericConfigLocation, QStringLiteral("kdeglobals"));
    if (kdeGlobals.isEmpty())
        return false;
    const QSettings settings(kdeGlobals, QSettings::IniFormat);
    bool ok = false;
    const double factor =
        settings.value(QStringLiteral("KDE/AnimationDurationFactor")).toDouble(&ok);
    return ok && factor == 0.0;
#endif
}
