#include "machines/machines_install.h"

#include "shell/shell_registry.h"

namespace machines {

void install(ShellRegistry &registry)
{
    (void)registry; // the pages follow
}

} // namespace machines
