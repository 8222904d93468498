#pragma once

class ShellRegistry;

namespace people {

// Installs the people area: the Administrators page with its organisation and single-sign-on
// dialogs, the account menu's two-factor dialog, and the employee accounts panel of the
// Employees page.
void install(ShellRegistry &registry);

} // namespace people
