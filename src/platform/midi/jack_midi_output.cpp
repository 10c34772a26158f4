#include "platform/midi/jack_midi_output.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

namespace orv::platform::midi {

namespace {
constexpr size_t kQueueBytes = 64 * 1024;
}

std::unique_ptr<JackMidiOutput> JackMidiOutput::Open(const std::string& clientName, const std::string& destination,
                                                     std::string* why) {
    auto fail = [&](const std::string& text) {
        if (why) *why = text;
        return std::unique_ptr<JackMidiOutput>();
    };
    std::unique_ptr<JackMidiOutput> out(new JackMidiOutput());
    out->queue_ = jack_ringbuffer_create(kQueueBytes);
    if (!out->queue_) return fail("no memory for the output's queue");
    jack_status_t status{};
    out->client_ = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
    if (!out->client_) return fail("the JACK server did not take a client");
    out->port_ = jack_port_register(out->client_, "Output port", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (!out->port_) return fail("JACK did not make the output port");
    if (jack_set_process_callback(out->client_, &JackMidiOutput::Process, out.get()) != 0 ||
        jack_activate(out->client_) != 0)
        return fail("the JACK client could not start");
    if (jack_connect(out->client_, jack_port_name(out->port_), destination.c_str()) != 0)
        return fail("JACK did not connect the output to \"" + destination + "\"");
    return out;
}

JackMidiOutput::~JackMidiOutput() {
    // Closing waits for a process cycle under way and ends the cycles; only then is the queue
    // that they read freed.
    if (client_) jack_client_close(client_);
    if (queue_) jack_ringbuffer_free(queue_);
}

bool JackMidiOutput::Send(const uint8_t* bytes, size_t length) {
    if (length == 0) return true;
    const uint32_t size = static_cast<uint32_t>(length);
    if (jack_ringbuffer_write_space(queue_) < sizeof size + length) return false;
    // The size goes first; the process cycle takes a message only once all of it is there.
    jack_ringbuffer_write(queue_, reinterpret_cast<const char*>(&size), sizeof size);
    jack_ringbuffer_write(queue_, reinterpret_cast<const char*>(bytes), length);
    return true;
}

int JackMidiOutput::Process(jack_nframes_t frames, void* self) {
    auto* out = static_cast<JackMidiOutput*>(self);
    void* buffer = jack_port_get_buffer(out->port_, frames);
    jack_midi_clear_buffer(buffer);
    int written = 0;
    for (;;) {
        uint32_t size = 0;
        const size_t ready = jack_ringbuffer_read_space(out->queue_);
        if (ready < sizeof size) break;
        jack_ringbuffer_peek(out->queue_, reinterpret_cast<char*>(&size), sizeof size);
        if (ready < sizeof size + size) break;
        jack_midi_data_t* event = jack_midi_event_reserve(buffer, 0, size);
        if (!event) {
            // The port's buffer is full for this cycle: the rest goes in the next. A message
            // larger than an empty buffer takes can never go and is dropped.
            if (written > 0) break;
            jack_ringbuffer_read_advance(out->queue_, sizeof size + size);
            continue;
        }
        jack_ringbuffer_read_advance(out->queue_, sizeof size);
        jack_ringbuffer_read(out->queue_, reinterpret_cast<char*>(event), size);
        ++written;
    }
    return 0;
}

}  // namespace orv::platform::midi
