#include "activity/activity_install.h"

#include "machines/employee_list_controller.h"
#include "machines/machine_detail_controller.h"
#include "shell/shell_registry.h"

#include <QUrl>

namespace {

QUrl activityView(const char *file)
{
    return QUrl(QStringLiteral("qrc:/VeltraTeam/Activity/") + QLatin1String(file));
}

} // namespace

namespace activity {

void install(ShellRegistry &registry)
{
    registry.setPageSource(QStringLiteral("analytics"), activityView("AnalyticsPage.qml"));
    // The drawer's report tab: the workstation's end-of-day report.
    MachineDetailController::registerTab(QStringLiteral("report"),
                                         activityView("MachineReportTab.qml"));
    // "Veltra AI" in the top bar, after the alerts bell.
    registry.addFramePart(QStringLiteral("tools"), activityView("VeltraAiButton.qml"));
    registry.setPageSource(QStringLiteral("logs"), activityView("LogsPage.qml"));
    // The Employees rows' "Activity" opens an employee's monitoring history.
    EmployeeListController::registerHistoryDrawer(activityView("MonitoringHistoryDrawer.qml"));
}

} // namespace activity
