// Handing a file or web address to the desktop's opener (xdg-open), without waiting for it.
#pragma once

#include <string>

namespace orv::platform::ipc {

// Whether a desktop is there to open things: a display and xdg-open on the PATH.
bool DesktopOpenerAvailable();
// Starts the opener for `target` and returns at once; false when it could not be started.
bool OpenWithDesktop(const std::string& target);

}  // namespace orv::platform::ipc
