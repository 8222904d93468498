#include "policies/policies_install.h"

#include "machines/machine_detail_controller.h"
#include "media/media_panel.h"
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
    registry.setPageSource(QStringLiteral("settings"), policiesView("SettingsPage.qml"));
    // The recordings and screenshots browsers' retention chips open "Storage & retention".
    MediaPanel::registerRetentionDialog(policiesView("RetentionDialog.qml"));
}

} // namespace policies
