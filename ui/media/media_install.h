#pragma once

class ShellRegistry;

namespace media {

// Installs the media area: saving to this computer as a feed of the sign-in (it runs while an
// administrator is signed in, with the window shown or hidden in the tray) and the recordings
// and screenshots pages.
void install(ShellRegistry &registry);

} // namespace media
