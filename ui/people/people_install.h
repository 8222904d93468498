#pragma once

class ShellRegistry;

namespace people {

// Installs the people area: the Administrators page with its organisation and single-sign-on
// dialogs, and the account menu's two-factor dialog.
void install(ShellRegistry &registry);

} // namespace people
