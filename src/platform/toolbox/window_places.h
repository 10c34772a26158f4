// Where windows open. A window's frame is its content with its title bar above (none for plain
// windows and alerts). Main thread only.
#pragma once

#include <functional>
#include <vector>

#include "platform/toolbox/toolbox.h"

namespace orv::platform {

// Windows the toolbox does not own but that lie on the screen (the outputs' GL windows), named
// by a function of the program: their frames, global.
void SetOtherWindowFrames(std::function<std::vector<TbRect>()> frames);
// The frames of the windows shown now: the toolbox's visible windows (plain ones left out:
// menus, help tags and in-place editors come and go) less `self`, and the other windows'.
std::vector<TbRect> ShownWindowFrames(const Window* self);
// Where content of `wanted`'s size opens: on the main screen with its content below the menu
// bar; at `wanted` itself when its frame covers no shown window, else at the free place nearest
// to it; with no free place left, at the place (on a 24-pixel step) that covers least of the
// shown windows, the outputs' windows counting most, and where no shown window has its corner,
// so that every title bar stays in sight.
TbRect FindFreeWindowPlace(const TbRect& wanted, bool titleBar, const Window* self);
// The window, which has no place of its own (no saved place), opens at FindFreeWindowPlace from
// where it stands the first time it is shown.
void PlaceWhenFirstShown(Window* w);
// While the program starts, windows come and go (panels shown, then hidden as rows of another
// window when it first draws): while held, the windows first shown wait where they stand,
// counted as no window. Ending the hold places those still shown once every window has drawn
// (the first event wait that finds nothing to draw and no input), in the order they were shown,
// each among the ones placed before it. A window hidden before then is placed when it is shown
// again.
void HoldWindowPlaces(bool hold);

}  // namespace orv::platform
