// Two tabs of the Layers window: Playbacks, a table row per layer (library, file, frame, play
// mode, in and out points, speed, frame rate, information) over a grid of live previews of every
// layer; and Remotes, the other machines that send their layer state, and for the chosen one a
// column per layer with 34 of its parameters as received (copied into the local layers while this
// machine mimics it). Their value boxes carry click id 80, which the window edits.
#pragma once

#include <cstdint>

namespace orv {

struct ONEGLOUTPUT;

void HUDLocalPlaybacks(ONEGLOUTPUT* output);
void HUDRemoteOrvanes(ONEGLOUTPUT* output);

// The Playbacks tab's preview tile of layer n in a window w wide, its table ending at y (window
// coordinates, origin bottom left; the output's viewport origin not added).
struct PLAYBACK_TILE {
    int32_t x, y, width, height;
};
PLAYBACK_TILE PlaybackPreviewTile(int32_t windowWidth, int32_t tableBottom, int32_t layer);

// Where the Remotes tab lists remote slot `slot` (0 to 9) in a window of height h.
struct REMOTE_SLOT_ROW {
    int32_t x, y;
};
REMOTE_SLOT_ROW RemoteSlotRow(int32_t windowHeight, int32_t slot);

}  // namespace orv
