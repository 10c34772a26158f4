// MIDI endpoints as ports: one MIDI client with one input and one output, the endpoints of
// every MIDI device listed as numbered entries (a binding of port kind 7 names an entry by
// index and remembers the entry's unique id: its destination's, or its source's when the
// entry is input only), every source connected to the input,
// every received byte fed to the input distribution, packets written to destinations.
//
// The MIDI system is chosen by the setting "midi/backend" (file 20) or ORVANETZ_MIDI_BACKEND:
// "rtmidi" (ALSA sequencer or a running JACK server) or "loopback" (in-process, always there).
// Without either setting RtMidi is used where it can run, else the loopback.
#pragma once

#include "devices/framework/midi_parser.h"
#include "platform/midi/midi.h"

#include <atomic>
#include <cstdint>

namespace orv {

struct DATAPACKET;

constexpr int kMaxMidiPorts = 50;

struct ONE_OSX_MIDIPORT {
    char name[256] = {};      // device text, a blank and the endpoint's name
    int32_t sourceID = 0;     // the entry's source endpoint (0: none)
    int32_t destinationID = 0;  // the entry's destination endpoint (0: input only)
    int32_t offline = 0;
    std::atomic<int32_t> bytesSent{0};
    std::atomic<int32_t> bytesReceived{0};
    std::atomic<uint8_t> activity{0};
    PARSEMIDIIN parser{};
};

short InitOSXCoreMidi();
// Stops the client (no more input arrives) and empties the table.
void ShutDownOSXCoreMidi();
short ScanForAllInputsAndOutputsByDevicesEntity();
short WriteOSXMidi(short index, DATAPACKET* packet);
bool haveCoreMidi();
short getNumOSXMidiDevices();
// The entry's unique id (destination, else source for an input-only entry); the lookups below
// take that id.
long GetOSXMidiPortUniqueID(short index);
// The name of the entry with that id, or "OFF" (text: 256 bytes).
void GetPortNameForOSXMidiUniqueID(long id, char* text);
long FindMidiPortIDFromPartialName(const char* text);
short CheckForOSXMidiUniqueOutputID(long id);
// The same lookup without the log line (asked on every write and received byte).
short FindOSXMidiEntryForUniqueID(long id);
void getOSXMidiDevicesIndexed(short index, char* text);
uint8_t GetOSXMidiPortChangedStatus(short index);
// Copies of an entry's counters and ids for display (false for an index out of range).
bool GetOSXMidiPortInfo(short index, int32_t* sourceID, int32_t* destinationID, int32_t* bytesSent,
                        int32_t* bytesReceived);

// Which backend the client runs on (valid while haveCoreMidi()).
platform::midi::MidiBackendKind GetMidiBackendKind();

// Tests: starts the client on a given backend.
short InitOSXCoreMidiWith(platform::midi::MidiBackendKind kind);

}  // namespace orv
