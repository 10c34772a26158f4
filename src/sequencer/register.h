// The sequencer's registration: fills the seams through which the device framework and the
// application shell reach it (the play-bar tick, the cue buffers, the cue lists and the show
// file at start-up and quit). The program's wiring (src/app/wiring.cpp) calls it once at
// start-up, before the real-time tick starts.
#pragma once

namespace orv {

void RegisterSequencer();

}  // namespace orv
