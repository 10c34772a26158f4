#include "devices/media/register.h"

namespace orv {

void RegisterMediaDevices() {}

}  // namespace orv
