// Whether a JACK server runs on this machine, for the audio and MIDI layers' choice of system.
#pragma once

namespace orv::platform::jack {

// Opens and closes a client without starting a server. libjack's own complaints about a missing
// server are kept quiet (from here on, for the whole process).
bool ServerRuns();

}  // namespace orv::platform::jack
