// LIBS: orv_control
// Received MIDI on a control surface: every message kind and value the byte parser can produce,
// through each surface type's mapping (Mackie banks, encoders, fader boxes, note presets).
#include <cstddef>
#include <cstdint>

#include "control/midi_controller.h"
#include "engine/media_server_device.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orv::SetMaxOrvLayers(2, 32);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static orv::ONEMIDICONTROLLER unit;
    for (size_t i = 0; i + 6 <= size; i += 6) {
        orv::SetCurrentDeviceForController(&unit, orv::theControllerDevices[data[i] % orv::kControllerDeviceRows].code);
        orv::MIDICOMMAND m{};
        m.kind = static_cast<int16_t>(data[i + 1] % 10);
        m.channel = static_cast<uint8_t>(data[i + 2] % 16);
        m.data1 = static_cast<int16_t>((data[i + 3] << 8 | data[i + 4]) & 0x3FFF);
        m.data2 = static_cast<int16_t>(data[i + 5] & 0x7F);
        unit.surface.page = static_cast<int16_t>(data[i + 5] % 6);
        orv::CueFromMidiController(&unit, &m);
    }
    return 0;
}
