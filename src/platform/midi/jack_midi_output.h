// An output to one JACK MIDI port, on a JACK client of its own.
#pragma once

#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace orv::platform::midi {

// Messages are queued by any thread (one at a time) and written to the port by JACK's process
// cycle, one event per message. Closing stops the client, and with it the process cycle, before
// the queue is freed: an output can be closed at any moment, with messages still on their way.
class JackMidiOutput {
public:
    // A client named `clientName` with one port "Output port", connected to `destination` (a
    // full port name, "client:port"). Null, with the reason, when it cannot be made.
    static std::unique_ptr<JackMidiOutput> Open(const std::string& clientName, const std::string& destination,
                                                std::string* why);
    ~JackMidiOutput();
    JackMidiOutput(const JackMidiOutput&) = delete;
    JackMidiOutput& operator=(const JackMidiOutput&) = delete;

    // False when the message does not fit the queue (the process cycle is not keeping up): it
    // is dropped.
    bool Send(const uint8_t* bytes, size_t length);

private:
    JackMidiOutput() = default;
    static int Process(jack_nframes_t frames, void* self);

    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    jack_ringbuffer_t* queue_ = nullptr;
};

}  // namespace orv::platform::midi
