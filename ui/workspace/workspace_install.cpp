#include "workspace/workspace_install.h"

#include "shell/shell_registry.h"

#include <QUrl>

namespace workspace {

void install(ShellRegistry &registry)
{
    registry.setFramePart(QStringLiteral("employeeRoot"),
                          QUrl(QStringLiteral("qrc:/VeltraTeam/Workspace/WorkspaceRoot.qml")));
}

} // namespace workspace
