#pragma once

#include <QSize>
#include <QString>

// The host's compiled-in configuration, read once at start-up.
namespace AppConfig {

inline const QString productName = QStringLiteral("VeltraTeam");
inline const QString version = QStringLiteral("0.1.0");
// Names the per-user settings folder and the start-at-login entry.
inline const QString identifier = QStringLiteral("com.veltrateam.screenmonitor");
inline const QString windowLabel = QStringLiteral("main");
inline const QString windowTitle = QStringLiteral("VeltraTeam — Work Visible. Teams Stronger.");
inline constexpr QSize initialSize{1440, 900};
inline constexpr QSize minimumSize{1024, 700};
inline const QString trayId = QStringLiteral("main");
inline const QString trayTooltip = QStringLiteral("VeltraTeam — saving recordings and screenshots");
inline const QString minimizedFlag = QStringLiteral("--minimized");

} // namespace AppConfig
