#include "activity/activity_install.h"

#include "shell/shell_registry.h"

#include <QUrl>

namespace activity {

void install(ShellRegistry &registry)
{
    registry.setPageSource(QStringLiteral("analytics"),
                           QUrl(QStringLiteral("qrc:/VeltraTeam/Activity/AnalyticsPage.qml")));
}

} // namespace activity
