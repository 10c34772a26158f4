// Start-up of the sequencer: fills in the seams through which the device framework and the
// application shell reach it (the play-bar tick, the cue buffers, the cue lists and the show
// file at start-up and quit). Call once at start-up, before the real-time tick starts.
#pragma once

namespace orv {

void RegisterSequencer();

}  // namespace orv
