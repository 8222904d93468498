#include "activity/activity_install.h"

#include "shell/shell_registry.h"

namespace activity {

void install(ShellRegistry &registry)
{
    Q_UNUSED(registry)
}

} // namespace activity
