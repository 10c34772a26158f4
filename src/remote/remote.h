// Registration of the remote-control subsystem: the machine control device, the web remote
// device and the tables through which lower subsystems reach the machine settings.
#pragma once

namespace orv {

// Fills the start-up seam (the two control-panel kinds) and the presets' machine-settings seam.
void RegisterRemote();

}  // namespace orv
