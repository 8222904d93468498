#pragma once

class ShellRegistry;

namespace live {

// Installs the live area: the live state (fleet, status feed, polls) as a feed of the sign-in,
// the alerts, the dashboard and wall pages, the banners, health pill, bell and break toasts of
// the frame, and the viewer windows (closed, and their sessions stopped, at sign-out and quit).
void install(ShellRegistry &registry);

} // namespace live
