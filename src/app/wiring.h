// The program's one wiring function: every library registers itself (fills the seams and
// registries through which lower libraries reach it), then the wiring between sibling libraries
// that neither may know of. main calls it once before the start-up sequence; program-level tests
// call the same function.
#pragma once

#include <string>

namespace orv {

struct TRACK_DEF;

struct WiringOptions {
    // Whether to start the window toolkit (real windows with a display, offscreen otherwise).
    bool startWindowToolkit = true;
};

// Answers whether the window toolkit started.
bool WireProgram(const WiringOptions& options = {});
// Ends what WireProgram started that outlives the start-up sequence (the window toolkit).
void UnwireProgram();

// The timeline's sound button after its file dialog: the movie's sound envelope into the list.
bool LoadMovieEnvelopeFileIntoTrack(TRACK_DEF* list, const std::string& path);

}  // namespace orv
