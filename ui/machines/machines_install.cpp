#include "machines/machines_install.h"

#include "shell/shell_registry.h"

#include <QUrl>

namespace machines {

void install(ShellRegistry &registry)
{
    registry.setPageSource(QStringLiteral("vms"),
                           QUrl(QStringLiteral("qrc:/VeltraTeam/Machines/VmsPage.qml")));
    registry.setPageSource(QStringLiteral("employees"),
                           QUrl(QStringLiteral("qrc:/VeltraTeam/Machines/EmployeesPage.qml")));
}

} // namespace machines
