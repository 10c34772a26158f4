// Hands the device framework's start-up and quit steps to the shell's start-up sequence.
#pragma once

namespace orv {

void RegisterDeviceFrameworkWithShell();

}  // namespace orv
