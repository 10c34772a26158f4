// LIBS: orv_devices_midi orv_sequencer orv_devices_framework
// Latency from a note-on sent by a desk on JACK (dummy driver) to the note-on that a MIDI trigger
// slot fires through the notes device back onto JACK, with the play bar's 25 ms input and output
// steps run as the tick runs them; next to a direct JACK loop (the desk's port connected straight
// to the listener). Prints p50 and p99 of both, and the margin p99 - loop p99 (target <= 25 ms).
// ORV_BENCH_COUNT sets the number of notes (300).
#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "devices/framework/input.h"
#include "devices/framework/midiports.h"
#include "devices/framework/ports.h"
#include "devices/framework/register.h"
#include "devices/midi/midi_trigger.h"
#include "devices/midi/register.h"
#include "devices/midi/standard_midi.h"
#include "sequencer/noteoff.h"
#include "sequencer/queues.h"
#include "sequencer/register.h"
#include "shell/startup.h"
#include "support/midi_jack_server.h"

namespace {

using Clock = std::chrono::steady_clock;
std::atomic<int64_t> gArrived{0};

void OnMessage(double, std::vector<unsigned char>* m, void*) {
    if (m != nullptr && m->size() >= 2 && ((*m)[0] & 0xF0) == 0x90 && (*m)[1] == 60)
        gArrived.store(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count());
}

int64_t NowUs() { return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count(); }

// Sends `count` note-ons at uneven spacing; `step` runs between the polls (the play bar's work).
std::vector<double> Measure(RtMidiOut& desk, int count, void (*step)()) {
    std::vector<double> ms;
    const std::vector<unsigned char> on = {0x90, 60, 100};
    auto nextTick = Clock::now();
    for (int i = 0; i < count; ++i) {
        gArrived.store(0);
        const int64_t sent = NowUs();
        desk.sendMessage(&on);
        while (gArrived.load() == 0 && NowUs() - sent < 500000) {
            if (step != nullptr && Clock::now() >= nextTick) {
                step();
                nextTick += std::chrono::milliseconds(25);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (gArrived.load() != 0) ms.push_back((gArrived.load() - sent) / 1000.0);
        // An uneven pause, so the sends fall at every phase of the tick.
        std::this_thread::sleep_for(std::chrono::microseconds(7000 + (i * 7919) % 31000));
    }
    std::sort(ms.begin(), ms.end());
    return ms;
}

double Percentile(const std::vector<double>& v, int p) {
    if (v.empty()) return -1;
    return v[std::min(v.size() - 1, v.size() * static_cast<size_t>(p) / 100)];
}

void PlayBar() {
    orv::ConvertMidiInputToCues([](const orv::THE_SEQ_CUE*, void*) {}, nullptr);
    orv::ReadMidiInputConvertToCues();
}

short Entry(const char* name) {
    for (short i = 0; i < orv::getNumOSXMidiDevices(); ++i) {
        char text[256];
        orv::getOSXMidiDevicesIndexed(i, text);
        if (std::string(text).find(name) != std::string::npos) return i;
    }
    return -1;
}

}  // namespace

int main() {
    using namespace orv;
    orvtest::MidiJackServer jack;
    if (!jack.up()) {
        std::printf("MIDI latency: no JACK server could be started; nothing measured\n");
        return 0;
    }
    RegisterSequencer();
    CreateCueManagementBuffers();
    RegisterDeviceFramework();
    RtMidiOut desk(RtMidi::UNIX_JACK, "desk");
    desk.openVirtualPort("out");
    RtMidiIn light(RtMidi::UNIX_JACK, "light");
    light.openVirtualPort("in");
    light.setCallback(&OnMessage, nullptr);
    InitOSXCoreMidiWith(platform::midi::MidiBackendKind::RtMidi);
    for (int i = 0; i < 50 && (Entry("desk out") < 0 || FindMidiPortIDFromPartialName("light in") == 0); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ScanForAllInputsAndOutputsByDevicesEntity();
    }
    const short deskIndex = Entry("desk out");
    const long lightId = FindMidiPortIDFromPartialName("light in");
    if (deskIndex < 0 || lightId == 0) {
        std::printf("MIDI latency: the JACK clients were not listed; nothing measured\n");
        ShutDownOSXCoreMidi();
        return 0;
    }

    InitDeviceList();
    RegisterMidiDevices();
    for (long kind : {kPanelMidiTrigger, kPanelStandardMidi}) PanelKinds().Find(kind)->make();
    SetNumberControlPanelDevices(kMidiTriggerPanelKind, 1);
    SetNumberControlPanelDevices(kStandardMidiPanelKind, 1);
    InitMidiTriggers();
    InitStandardMidi();
    SERIALDEVICE* in = GetMidiTriggerInputPort(0);
    in->InputOutputType = kPortMidi;
    in->UseSerialPort = deskIndex;
    SERIALDEVICE* out = GetStandardMidiOutputPort(0);
    out->InputOutputType = kPortMidi;
    out->uniqueID = static_cast<int32_t>(lightId);
    CheckForCTBDeviceName(out, GetStandardMidiInputPort(0));
    SetStandardMidiChannel(0, 1);
    MIDI_TRIGGER_SLOT slot;
    slot.triggerKind = kTriggerNoteOn;
    slot.midiChannel = 0;
    slot.triggerFlags = kTriggerCheckData1;
    slot.byte2Value2 = 60;
    slot.triggerMode = kTriggerEveryTime;
    SetMidiTriggerCondition(0, 0, slot);
    THE_SEQ_CUE cue{};
    cue.DeviceType = kStandardMidiDevice;
    cue.DeviceID = 0;
    cue.Command = kMidiCueNoteOn;
    cue.Data1 = 60;
    cue.Data2 = 100;
    SetMidiTriggerCue(0, 0, cue);

    const int kCount = std::getenv("ORV_BENCH_COUNT") ? std::atoi(std::getenv("ORV_BENCH_COUNT")) : 300;
    const std::vector<double> chain = Measure(desk, kCount, &PlayBar);

    // The direct loop: the desk's port straight into the listener.
    const std::string server = std::getenv("JACK_DEFAULT_SERVER") ? std::getenv("JACK_DEFAULT_SERVER") : "";
    const std::string connect = "jack_connect -s " + server + " desk:out light:in >/dev/null 2>&1";
    const bool looped = std::system(connect.c_str()) == 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Only the loop answers now: the trigger's port no longer reaches the listener's input step.
    in->InputOutputType = kPortOff;
    const std::vector<double> loop = looped ? Measure(desk, kCount, nullptr) : std::vector<double>{};

    std::printf("MIDI latency, note-on in to trigger's note-on out on JACK (dummy driver, 256 frames at 48 kHz)\n");
    std::printf("  figure   (trigger chain): p50 %.2f ms  p99 %.2f ms  (%zu of %d arrived)\n", Percentile(chain, 50),
                Percentile(chain, 99), chain.size(), kCount);
    if (looped)
        std::printf("  baseline (direct loop):   p50 %.2f ms  p99 %.2f ms  (%zu of %d arrived)\n", Percentile(loop, 50),
                    Percentile(loop, 99), loop.size(), kCount);
    else
        std::printf("  baseline: jack_connect failed, no direct loop measured\n");
    if (looped && !chain.empty() && !loop.empty())
        std::printf("  margin: p99 - loop p99 = %.2f ms (target <= 25 ms); ratio p99/loop p99 %.2f\n",
                    Percentile(chain, 99) - Percentile(loop, 99), Percentile(chain, 99) / Percentile(loop, 99));
    ShutDownOSXCoreMidi();
    return 0;
}
