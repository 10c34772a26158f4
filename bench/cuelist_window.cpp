// LIBS: orv_wiring
// The Cue Lists window over a 10,000-cue list, in the grid and in the timeline: the interface
// timer's pass (p99) and a full redraw, next to a 200-pane window's redraw in the same run.
//
// Then the latency from a key-down to a device's output: with the Cue Lists window in front, the
// key "Q" of the selected key patch holds a MIDI note-on cue for the standard MIDI device, whose
// output port is a listener on a JACK server (dummy driver). The key-down goes through the event
// loop's dispatch (the preset keys, then the key patches), the cue through the tick's drain (on a
// thread of its own every 25 ms, as the play bar's tick runs it) to the device and JACK. The
// libraries are registered through the program's wiring. Baseline: the same cue
// put straight into the tick's queue (the plain cue dispatch). p50 and p99 of both and the ratio.
// ORV_BENCH_COUNT sets the number of presses (200).
#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/wiring.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "devices/framework/midiports.h"
#include "devices/framework/ports.h"
#include "devices/midi/standard_midi.h"
#include "sequencer/key_patches.h"
#include "shell/eventloop.h"
#include "shell/keyboard.h"
#include "shell/startup.h"
#include "support/midi_jack_server.h"

#include "sequencer/cuelist_window.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/noteoff.h"
#include "sequencer/queues.h"
#include "sequencer/register.h"
#include "sequencer/timeline.h"
#include "sequencer/tracklist.h"
#include "shell/register.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/SmallPanes.h"
#include "shell/window/WindowContents.h"

using namespace orv;
using Clock = std::chrono::steady_clock;

namespace {

void DrawCell(WDLISTITEM* p, DialogPtr d) {
    Rect r = WDPaneRect(d, p);
    DrawGenCGTextBox(0x1 | 0x2, "Cue 12", 16, &r, 0xFF000000, 0xFFE0E0E0, 0xFF404040);
}
USERCUSTOM_DEF gCell{DrawCell, nullptr, nullptr, nullptr};

double Ms(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

double P99(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * 99 / 100)];
}

// The mean redraw of a window and the p99 of the timer's pass.
void Measure(const char* what, WINDOWDEF* wd) {
    std::vector<double> passes;
    for (int i = 0; i < 200; ++i) {
        const auto t0 = Clock::now();
        CueWindowThread(0);
        passes.push_back(Ms(t0));
    }
    const int redraws = 10;
    const auto t0 = Clock::now();
    for (int i = 0; i < redraws; ++i) WDDrawContents(wd->dialog);
    const double redraw = Ms(t0) / redraws;
    const double target = 20.0;
    std::printf("%s: timer pass p99 %.3f ms (target %.0f ms; ratio %.3f), full redraw %.2f ms\n", what, P99(passes),
                target, P99(passes) / target, redraw);
}

std::atomic<int64_t> gArrived{0};

int64_t NowUs() { return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count(); }

void OnMessage(double, std::vector<unsigned char>* m, void*) {
    if (m != nullptr && m->size() >= 2 && ((*m)[0] & 0xF0) == 0x90 && (*m)[1] == 61) gArrived.store(NowUs());
}

double Percentile(const std::vector<double>& v, int p) {
    if (v.empty()) return -1;
    return v[std::min(v.size() - 1, v.size() * static_cast<size_t>(p) / 100)];
}

// Fires `count` times at uneven spacing (so presses fall at every phase of the tick) while a
// thread of its own runs the tick's drain on a 25 ms grid, as the play bar's tick does.
std::vector<double> MeasureFire(int count, const std::function<void()>& fire, const std::function<void()>& after) {
    std::atomic<bool> stop{false};
    std::thread tick([&stop] {
        auto next = Clock::now();
        while (!stop.load()) {
            ReadMidiInputConvertToCues();
            next += std::chrono::milliseconds(25);
            std::this_thread::sleep_until(next);
        }
    });
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        gArrived.store(0);
        const int64_t sent = NowUs();
        fire();
        while (gArrived.load() == 0 && NowUs() - sent < 500000) std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (gArrived.load() != 0) ms.push_back((gArrived.load() - sent) / 1000.0);
        after();
        std::this_thread::sleep_for(std::chrono::microseconds(7000 + (i * 7919) % 31000));
    }
    stop.store(true);
    tick.join();
    std::sort(ms.begin(), ms.end());
    return ms;
}

void KeyToDevice(WINDOWDEF* wd) {
    orvtest::MidiJackServer jack;
    if (!jack.up()) {
        std::printf("key-down to device output: no JACK server could be started; nothing measured\n");
        return;
    }
    RtMidiIn light(RtMidi::UNIX_JACK, "light");
    light.openVirtualPort("in");
    light.setCallback(&OnMessage, nullptr);
    InitOSXCoreMidiWith(platform::midi::MidiBackendKind::RtMidi);
    for (int i = 0; i < 50 && FindMidiPortIDFromPartialName("light in") == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ScanForAllInputsAndOutputsByDevicesEntity();
    }
    const long lightId = FindMidiPortIDFromPartialName("light in");
    if (lightId == 0) {
        std::printf("key-down to device output: the JACK listener was not listed; nothing measured\n");
        ShutDownOSXCoreMidi();
        return;
    }
    InitDeviceList();
    PanelKinds().Find(kPanelStandardMidi)->make();
    SetNumberControlPanelDevices(kStandardMidiPanelKind, 1);
    InitStandardMidi();
    SERIALDEVICE* out = GetStandardMidiOutputPort(0);
    out->InputOutputType = kPortMidi;
    out->uniqueID = static_cast<int32_t>(lightId);
    CheckForCTBDeviceName(out, GetStandardMidiInputPort(0));
    SetStandardMidiChannel(0, 1);

    THE_SEQ_CUE cue{};
    cue.DeviceType = kStandardMidiDevice;
    cue.DeviceID = 0;
    cue.Command = kMidiCueNoteOn;
    cue.Data1 = 61;
    cue.Data2 = 100;
    MakeKeyboardControlWindow();
    SetKeyToCue(10, &cue);  // Q
    wd->dialog->Select();
    if (KeyChecking(2) == 0) {
        std::printf("key-down to device output: the Cue Lists window is not in front; nothing measured\n");
        ShutDownOSXCoreMidi();
        return;
    }
    const uint8_t code = platform::KeyCodeForCharacter('q');
    auto key = [code](short what) {
        EventRecord e{};
        e.what = what;
        e.message = 'q' | (static_cast<unsigned long>(code) << 8);
        DispatchApplicationEvent(&e);
    };
    const int count = std::getenv("ORV_BENCH_COUNT") ? std::atoi(std::getenv("ORV_BENCH_COUNT")) : 200;
    const std::vector<double> keys = MeasureFire(count, [&] { key(keyDown); }, [&] {
        key(keyUp);
        DoMidiInputProcessing();  // the main thread's idle work records the key's cue
    });
    const std::vector<double> plain =
        MeasureFire(count, [&] { PutCueInControlPanelOutputBuffer(&cue); }, [] {});
    std::printf("key-down to device output (MIDI note-on on JACK, dummy driver; tick every 25 ms)\n");
    std::printf("  figure   (key patch through the event dispatch): p50 %.2f ms  p99 %.2f ms  (%zu of %d arrived)\n",
                Percentile(keys, 50), Percentile(keys, 99), keys.size(), count);
    std::printf("  baseline (cue put straight into the tick's queue): p50 %.2f ms  p99 %.2f ms  (%zu of %d arrived)\n",
                Percentile(plain, 50), Percentile(plain, 99), plain.size(), count);
    if (!keys.empty() && !plain.empty())
        std::printf("  ratio p50 %.2f, p99 %.2f\n", Percentile(keys, 50) / Percentile(plain, 50),
                    Percentile(keys, 99) / Percentile(plain, 99));
    ShutDownOSXCoreMidi();
}

}  // namespace

int main() {
    platform::ToolboxSettings s;
    s.scriptedClock = true;
    platform::InitToolbox(s);
    platform::SetToolboxLogSink([](const std::string&) {});
    // The build folder's copy of the interface resources, beside the bench folder.
    std::error_code ec;
    const auto ui = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "resources" / "ui";
    platform::LoadUiResources(ui.string());
    WiringOptions options;
    options.startWindowToolkit = false;
    WireProgram(options);
    CreatePaneMethods();
    CreateCueManagementBuffers();
    MakeCueListsWindow();
    WINDOWDEF* wd = GetCueListsWindowDef();
    if (wd->dialog == nullptr) {
        std::printf("the Cue Lists window did not open (resources at %s)\n", ui.string().c_str());
        return 1;
    }
    TRACK_DEF* list = CreateTrack(0, "Bench");
    {
        SeqLock lock(SequencerMutex());
        for (int i = 0; i < 10000; ++i) {
            THE_SEQ_CUE cue{};
            cue.DeviceType = 0;
            cue.Command = 14;
            cue.CueStart = TicksToTime(i * 60L);
            AddNode(0, 1, list->Cues, &cue);
        }
    }
    ChangeToTrack(list);
    std::printf("cues in the list: %d\n", GetLinkedListElementCount(list->Cues));
    Measure("grid", wd);
    list->Flags |= kTrackShowTimeline;
    CueWindowThread(0);
    Measure("timeline", wd);

    // The plain 200-pane window of bench/window_redraw, for comparison.
    std::string tpl = "dialog 3000 \"Bench\" 0 40 1000 540 document\n";
    for (int i = 0; i < 200; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "    user %d %d %d %d\n", (i % 20) * 50, (i / 20) * 50, (i % 20) * 50 + 48,
                      (i / 20) * 50 + 48);
        tpl += line;
    }
    tpl += "end\n";
    platform::LoadUiResourceText(tpl, "bench");
    std::vector<WDLISTITEM> panes(200);
    for (int i = 0; i < 200; ++i) panes[i] = WDLISTITEM{static_cast<short>(i + 1), 15, 0, &gCell};
    WINDOWDEF plain;
    plain.dialogID = 3000;
    plain.flags = kWDFromTemplate | kWDPaneWindow | kWDVisibleByDefault;
    plain.panes = panes.data();
    plain.paneCount = 200;
    WDOpenWindow(&plain);
    const auto t0 = Clock::now();
    for (int i = 0; i < 10; ++i) WDDrawContents(plain.dialog);
    std::printf("200-pane window redraw: %.2f ms\n", Ms(t0) / 10);
    KeyToDevice(wd);
    platform::ShutdownToolbox();
    return 0;
}
