// A JACK server with the dummy driver for the MIDI tests: up once RtMidi can reach it.
#pragma once

#include "platform/midi/midi.h"
#include "support/jack_server.h"

namespace orvtest {

class MidiJackServer : public JackServer {
public:
    MidiJackServer() : JackServer([] { return orv::platform::midi::RtMidiUsable(nullptr); }) {}
};

}  // namespace orvtest
