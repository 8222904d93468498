#pragma once

class ShellRegistry;

namespace machines {

// Installs machine management: the Virtual Machines and Employees pages.
void install(ShellRegistry &registry);

} // namespace machines
