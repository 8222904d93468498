#pragma once

class ShellRegistry;

namespace workspace {

// Installs the employee workspace: the root the window shows at the employee's address.
void install(ShellRegistry &registry);

} // namespace workspace
