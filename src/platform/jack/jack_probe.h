// Whether a JACK server runs on this machine, for the audio and MIDI layers' choice of system.
#pragma once

#include <string>

namespace orv::platform::jack {

// Asks the server's request socket, without opening a JACK client: a client opened while
// libjack closes another one for a server that has just gone away can deadlock the two
// threads. libjack's own complaints about a missing server are kept quiet from the first call
// on, for the whole process.
bool ServerRuns();

// After a server went away, RtAudio's closing of its stream (or the MIDI client's closing of its
// JACK clients) can wait for ever on a lock that a libjack thread took with it when it ended; every
// later client opened or closed in this process would wait on that closing. Once seen, JACK is
// not used again in this run: ServerRuns answers false and the audio and MIDI layers say why.
void MarkClientLibraryStuck();
bool ClientLibraryStuck();
inline constexpr const char* kClientLibraryStuckText =
    "the JACK server went away and its client library did not recover: restart the program to use JACK again";

// For an opening of a JACK client (a sound stream's, through RtAudio) that failed on a server
// which answered just before. A server that no longer answers went away while its clients were
// being opened and closed here: libjack's state is not to be trusted after that (closing the MIDI
// clients of that server later has crashed inside it), so JACK is marked unusable for this run
// and the audio and MIDI layers say so. True when it was so marked.
bool MarkStuckIfServerWentAwayDuringOpen();

// Clients of a server that went away, left open at quit instead of closed: closing them there
// has been seen to crash inside libjack (a client it had already let go of). The program then ends
// without running libjack's own clean-up, as it does when the library is stuck.
void MarkClientsLeftOpenAtQuit();
bool ClientsLeftOpenAtQuit();

// Where the running server of this user and name ($JACK_DEFAULT_SERVER, else "default") listens.
std::string ServerSocketPath();

// Whether that socket file (or the one at `path`, named earlier) is there: a file look only. A
// server that stops removes it; one that was killed leaves it behind, so only ServerRuns tells
// that the server answers.
bool ServerSocketPresent(const std::string& path = ServerSocketPath());

}  // namespace orv::platform::jack
