// The clicks of the pixel-mapping HUD window as the user makes them: the pop-up menus and the
// name editor open at the mouse, and the drags follow the mouse while its button is held, each
// step handed to HUDClickPixelLine from the drag's start so the page shows the move at once.
#pragma once

#include <cstdint>

namespace orv {

namespace platform {
struct TbEvent;
}
struct CGRect;
struct MULTI_HUD_SCREENS;

void ClickPixelLineBox(MULTI_HUD_SCREENS* window, int16_t output, platform::TbEvent* event, long clickId, long value1,
                       long value2, CGRect* box);

}  // namespace orv
