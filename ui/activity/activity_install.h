#pragma once

class ShellRegistry;

namespace activity {

// Installs the activity area: the Activity Logs and Analytics pages and the report tab of the
// machine drawer.
void install(ShellRegistry &registry);

} // namespace activity
