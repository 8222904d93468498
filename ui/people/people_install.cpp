#include "people/people_install.h"

#include "machines/employee_list_controller.h"
#include "shell/shell_registry.h"

#include <QUrl>

namespace {

QUrl peopleView(const char *file)
{
    return QUrl(QStringLiteral("qrc:/VeltraTeam/People/") + QLatin1String(file));
}

} // namespace

namespace people {

void install(ShellRegistry &registry)
{
    registry.setPageSource(QStringLiteral("admins"), peopleView("AdministratorsPage.qml"));
    // The account menu's "Two-Factor Auth" opens this dialog.
    registry.setFramePart(QStringLiteral("twoFactor"), peopleView("TwoFactorDialog.qml"));
    // The Employees page shows the employee accounts between its figures and its rows.
    EmployeeListController::registerAccountsPanel(peopleView("EmployeeAccountsPanel.qml"));
}

} // namespace people
