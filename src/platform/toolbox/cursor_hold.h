// A pointer hidden for as long as its holder wants: over full-screen outputs the pointer stays
// hidden while it moves (HideCursorUntilMoved shows it again at the first move).
#pragma once

namespace orv::platform {

// Holds the pointer hidden (true) or lets it go (false); a let-go pointer is shown unless a
// HideCursorUntilMoved is still pending. CursorHidden() answers true while it is held.
void HoldCursorHidden(bool hidden);
bool CursorHeldHidden();

}  // namespace orv::platform
