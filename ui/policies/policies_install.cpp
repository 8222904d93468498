#include "policies/policies_install.h"

#include "machines/machine_detail_controller.h"
#include "shell/shell_registry.h"

#include <QUrl>

namespace {

QUrl policiesView(const char *file)
{
    return QUrl(QStringLiteral("qrc:/VeltraTeam/Policies/") + QLatin1String(file));
}

} // namespace

namespace policies {

void install(ShellRegistry &registry)
{
    registry.setPageSource(QStringLiteral("policies"), policiesView("PoliciesPage.qml"));
    // The drawer's policy tab: the workstation's own monitoring policy.
    MachineDetailController::registerTab(QStringLiteral("policy"),
                                         policiesView("MachinePolicyTab.qml"));
}

} // namespace policies
