#pragma once

class ShellRegistry;

namespace policies {

// Installs the policies area: the Monitoring Policies and Settings pages, the machine drawer's
// policy tab and the retention dialog of the media browsers.
void install(ShellRegistry &registry);

} // namespace policies
