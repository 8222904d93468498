/*
 * Tells the shell which QML files show the "vms" and "employees" pages, and adds a "recordings"
 * tab to the workstation detail drawer; all three come from the compiled-in resources under
 * qrc:/VeltraTeam/Machines.
 */
#include "machines/machines_install.h"

#include "machines/machine_detail_controller.h"
#include "shell/shell_registry.h"

#include <QUrl>

namespace machines {

void install(ShellRegistry &registry)
{
    // The string key is what the registry pairs with the page's file, so it has to match the key
    // the shell uses for that page.
    registry.setPageSource(QStringLiteral("vms"),
                           QUrl(QStringLiteral("qrc:/VeltraTeam/Machines/VmsPage.qml")));
    registry.setPageSource(QStringLiteral("employees"),
                           QUrl(QStringLiteral("qrc:/VeltraTeam/Machines/EmployeesPage.qml")));
    // The drawer shows a workstation's recordings with the recordings browser's panel.
    MachineDetailController::registerTab(
        QStringLiteral("recordings"),
        QUrl(QStringLiteral("qrc:/VeltraTeam/Machines/MachineRecordingsTab.qml")));
}

} // namespace machines
