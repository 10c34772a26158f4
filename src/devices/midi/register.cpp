#include "devices/midi/register.h"

#include "core/seam.h"
#include "devices/framework/services.h"
#include "devices/midi/midi_trigger.h"
#include "devices/midi/mmc_device.h"
#include "devices/midi/msc_device.h"
#include "devices/midi/mtc_reader.h"
#include "devices/midi/mtc_writer.h"
#include "devices/midi/standard_midi.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "sequencer/seams.h"
#include "shell/startup.h"

namespace orv {

namespace {

void MakeShowControlPanelKind() { MakeShowControlWindow(); }
void MakeOpcodePanelKind() { MakeOpcodeControlWindow(); }
void MakeMTCWriterPanelKind() { MakeMTCWriterControlWindow(); }
void MakeMMCPanelKind() { MakeMMCControlWindow(); }
void MakeStandardMidiPanelKind() { MakeStandardMidiWindow(); }
void MakeMidiTriggerPanelKind() { MakeMidiTriggerWindow(); }

// The clock sources of the cue lists: MIDI time code reader n is source 250 + n.
void ListClockMTCTime(int16_t n, ENCODED_SMPTE_FRAME* out) { GetMTCTime(out, n); }
int16_t ListClockReaders() { return GetNumOpcode(); }

// The layers' MIDI time code play modes latch the reader once a render frame.
bool LayerClockMTCTime(ORV_CLOCK_TIME* time, int32_t source, int32_t* rate) {
    ENCODED_SMPTE_FRAME t{};
    short fps = 25;
    if (source < 0 || source >= GetNumOpcode()) return false;
    GetMTCSampledTimeNoConvert(&t, static_cast<short>(source), &fps);
    if (time != nullptr) *time = ORV_CLOCK_TIME{t.hours, t.mins, t.secs, t.frames};
    if (rate != nullptr) *rate = fps;
    return true;
}
int32_t LayerClockMTCLockFlags(int32_t source) { return GetMTCLockFlags(static_cast<short>(source)); }
bool LayerClockMTCValid(int32_t source) { return GetIsMTCValid(static_cast<short>(source)); }

void FillMidiSeams() {
    SeamFiller fill(Subsystem::DevicesMidi);
    fill(ClockSeam().GetMTCTime, &ListClockMTCTime);
    fill(ClockSeam().GetNumOpcode, &ListClockReaders);
    fill(MidiDeviceServices().MTCOutputRealTime, &MTCOutputRealTime);
    EngineClockSeam& clocks = EngineClocks();
    fill(clocks.GetMTCSampledTimeNoConvert, &LayerClockMTCTime);
    fill(clocks.GetMTCLockFlags, &LayerClockMTCLockFlags);
    fill(clocks.GetIsMTCValid, &LayerClockMTCValid);
    AddFrameStep(FramePhase::SampleTimecodeClocks, &SampleCurrentMTCTimesNOW, Subsystem::DevicesMidi);
}

}  // namespace

void RegisterMidiDevices() {
    RegisterPanelKind(kPanelShowControl, &MakeShowControlPanelKind, Subsystem::DevicesMidi);
    RegisterPanelKind(kPanelOpcode, &MakeOpcodePanelKind, Subsystem::DevicesMidi);
    RegisterPanelKind(kPanelMTCWriter, &MakeMTCWriterPanelKind, Subsystem::DevicesMidi);
    RegisterPanelKind(kPanelMMC, &MakeMMCPanelKind, Subsystem::DevicesMidi);
    RegisterPanelKind(kPanelStandardMidi, &MakeStandardMidiPanelKind, Subsystem::DevicesMidi);
    RegisterPanelKind(kPanelMidiTrigger, &MakeMidiTriggerPanelKind, Subsystem::DevicesMidi);
    FillMidiSeams();
}

}  // namespace orv
