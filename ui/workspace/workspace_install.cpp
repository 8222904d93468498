#include "workspace/workspace_install.h"

#include "shell/shell_registry.h"

namespace workspace {

void install(ShellRegistry &registry)
{
    Q_UNUSED(registry);
}

} // namespace workspace
