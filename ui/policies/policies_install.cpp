#include "policies/policies_install.h"

#include "shell/shell_registry.h"

#include <QUrl>

namespace {

[[maybe_unused]] QUrl policiesView(const char *file)
{
    return QUrl(QStringLiteral("qrc:/VeltraTeam/Policies/") + QLatin1String(file));
}

} // namespace

namespace policies {

void install([[maybe_unused]] ShellRegistry &registry) {}

} // namespace policies
