// A JACK server with the dummy driver for the MIDI tests: up once RtMidi can reach it. And what the
// whole-program tests that listen with jack_midi_dump need before they start it.
#pragma once

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/midi/midi.h"
#include "support/jack_server.h"
#include "support/test_support.h"

namespace orvtest {

class MidiJackServer : public JackServer {
public:
    MidiJackServer() : JackServer([] { return orv::platform::midi::RtMidiUsable(nullptr); }) {}
};

// Why a test that plays to a jack_midi_dump listener cannot run here ("" when it can): the
// program would take the ALSA sequencer over JACK, or the JACK tools are not installed.
inline std::string WhyNoJackMidiListener() {
    if (::access("/dev/snd/seq", F_OK) == 0) return "ALSA sequencer present; this test covers JACK";
    if (!HaveProgram("jackd") || !HaveProgram("jack_midi_dump") || !HaveProgram("jack_lsp"))
        return "the JACK tools are not installed";
    return "";
}

// True once jack_lsp lists `port` (a listener's port appears a little after it starts); false
// after about ten seconds without it.
inline bool WaitForJackPort(const std::string& port) {
    for (int i = 0; i < 100; ++i) {
        std::string ports;
        RunProgram({"jack_lsp"}, 10, &ports);
        if (ports.find(port) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

}  // namespace orvtest
