#include "people/people_install.h"

#include "shell/shell_registry.h"

#include <QUrl>

namespace {

[[maybe_unused]] QUrl peopleView(const char *file)
{
    return QUrl(QStringLiteral("qrc:/VeltraTeam/People/") + QLatin1String(file));
}

} // namespace

namespace people {

void install(ShellRegistry &registry)
{
    Q_UNUSED(registry);
}

} // namespace people
