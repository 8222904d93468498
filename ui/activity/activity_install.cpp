#include "activity/activity_install.h"

#include "machines/employee_list_controller.h"
#include "shell/shell_registry.h"

#include <QUrl>

namespace activity {

void install(ShellRegistry &registry)
{
    registry.setPageSource(QStringLiteral("logs"),
                           QUrl(QStringLiteral("qrc:/VeltraTeam/Activity/LogsPage.qml")));
    // The Employees rows' "Activity" opens an employee's monitoring history.
    EmployeeListController::registerHistoryDrawer(
        QUrl(QStringLiteral("qrc:/VeltraTeam/Activity/MonitoringHistoryDrawer.qml")));
}

} // namespace activity
