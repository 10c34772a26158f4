// LIBS: orv_devices_framework
// The MIDI byte parser with bytes from any port: every byte sequence is parsed into the queue
// without reading or writing outside the binding's SysEx ring.
#include <cstddef>
#include <cstdint>

#include "devices/framework/midi_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static orv::SYSEXINBUFFER ring{};
    if (ring.start == nullptr) orv::InitSysexBuffer(&ring, 64);
    orv::PARSEMIDIIN p{};
    p.sysex = (size > 0 && (data[0] & 1)) ? &ring : nullptr;
    for (size_t i = 0; i < size; ++i) {
        p.byte = data[i];
        orv::ParseMidiIn(&p);
    }
    orv::MIDICOMMAND c;
    while (orv::ReadMidiInBuffer(&c)) {
        if (c.kind == orv::kMidiSysEx) {
            unsigned char* at = c.sysexStart;
            for (int n = 0; n < c.data1 && at != nullptr; ++n) at = orv::GetNextByteFromSysExBuffer(&ring, at);
        }
    }
    return 0;
}
