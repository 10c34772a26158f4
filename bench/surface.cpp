// LIBS: orv_control orv_sequencer orv_devices_framework orv_engine orv_core
// A Mackie surface on the in-process MIDI loopback: (1) fader in -> layer intensity applied, as
// the play bar's input step does it (parse, map, apply), p50 and p99 over 2000 moves; (2) the
// feedback bytes per second while nothing changes, after the first refresh (expected 0).
// The baseline for (1) is the 25 ms budget for a fader move, excluding the MIDI transport.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "control/midi_controller.h"
#include "core/folders.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "devices/framework/midiports.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "sequencer/noteoff.h"
#include "sequencer/queues.h"

int main() {
    namespace midi = orv::platform::midi;
    using Clock = std::chrono::steady_clock;
    orv::SetApplicationFolders("/tmp");
    orv::SetMaxOrvLayers(2, 32);
    orv::InitDeviceList();
    orv::CreateCueManagementBuffers();
    midi::loopback::Reset();
    orv::InitOSXCoreMidiWith(midi::MidiBackendKind::Loopback);
    midi::MidiDeviceInfo surface;
    surface.name = "Surface";
    surface.entities.resize(1);
    surface.entities[0].destinations.push_back({0, "In", false});
    surface.entities[0].sources.push_back({0, "Out", false});
    surface = midi::loopback::AddDevice(surface);
    const int32_t dest = surface.entities[0].destinations[0].uniqueId;
    const int32_t source = surface.entities[0].sources[0].uniqueId;

    orv::MakeTZMidiControllerWindow();
    orv::SetNumberControlPanelDevices(orv::kMidiControllerPanelKind, 1);
    orv::InitTZMidiControllers();
    orv::ONEMIDICONTROLLER* unit = orv::GetMidiController(0);
    unit->outputPort.InputOutputType = orv::kPortMidi;
    unit->outputPort.uniqueID = dest;
    orv::CheckForCTBDeviceName(&unit->outputPort, &unit->inputPort);
    unit->inputPort.MidiChannel = unit->outputPort.MidiChannel = 1;
    orv::SetCurrentDeviceForController(unit, orv::kSurfaceMackie);

    std::vector<double> us;
    for (int i = 0; i < 2000; ++i) {
        const int value = 600 + (i * 7) % 15000;
        const uint8_t bytes[3] = {0xE0, static_cast<uint8_t>(value & 0x7F), static_cast<uint8_t>(value >> 7)};
        const auto t0 = Clock::now();
        midi::loopback::Inject(source, bytes, 3);
        orv::ReadMidiInputConvertToCues();
        const float want = static_cast<float>(value) / 16383.0f;
        const float got = orv::GetGLMovie(0)->parameters[7].value.load();
        const auto t1 = Clock::now();
        if (std::abs(got - want) > 1e-4f) {
            std::printf("surface: fader move %d not applied (%f, wanted %f)\n", i, got, want);
            return 1;
        }
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    std::sort(us.begin(), us.end());
    const double p50 = us[us.size() / 2] / 1000.0, p99 = us[us.size() * 99 / 100] / 1000.0;
    std::printf("surface fader in -> intensity applied: p50 %.4f ms  p99 %.4f ms (2000 moves)\n", p50, p99);
    std::printf("baseline 25 ms  ratio p99/baseline %.5f\n", p99 / 25.0);

    // Idle feedback: a first refresh, then 2 s of real-time ticks every 8 ms with nothing changing.
    orv::DoControllerMidiRealTimeControllers(0);
    orv::ReadMidiInputConvertToCues();
    midi::loopback::TakeSent(dest);
    size_t idle = 0;
    const auto end = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < end) {
        orv::DoControllerMidiRealTimeControllers(0);
        orv::ReadMidiInputConvertToCues();
        idle += midi::loopback::TakeSent(dest).size();
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
    std::printf("surface idle feedback: %.1f bytes/s after the first refresh (baseline 0)\n", idle / 2.0);
    orv::ShutDownOSXCoreMidi();
    return 0;
}
