#include "devices/midi/register.h"

#include "control/control_seams.h"
#include "core/seam.h"
#include "devices/framework/services.h"
#include "devices/midi/ltc_decoder.h"
#include "devices/midi/midi_panels.h"
#include "devices/midi/midi_trigger.h"
#include "devices/midi/mmc_device.h"
#include "devices/midi/msc_device.h"
#include "devices/midi/msc_trigger.h"
#include "devices/midi/mtc_reader.h"
#include "devices/midi/mtc_writer.h"
#include "devices/midi/smpte_reader.h"
#include "devices/midi/standard_midi.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "liveinput/sound_input.h"
#include "sequencer/seams.h"
#include "shell/eventloop.h"
#include "shell/startup.h"

namespace orv {

namespace {

void MakeShowControlPanelKind() { MakeShowControlWindow(); }
void MakeMSCTriggerPanelKind() { MakeMSCTriggerControlWindow(); }
void MakeOpcodePanelKind() { MakeOpcodeControlWindow(); }
void MakeMTCWriterPanelKind() { MakeMTCWriterControlWindow(); }
void MakeMMCPanelKind() { MakeMMCControlWindow(); }
void MakeStandardMidiPanelKind() { MakeStandardMidiWindow(); }
void MakeMidiTriggerPanelKind() { MakeMidiTriggerWindow(); }
void MakeSMPTEPanelKind() { MakeSMPTEAudioIn(); }

// Clock sources 400 to 403 read the audio timecode channels; the layers' SMPTE play modes read
// them in frames.
void ListClockSMPTETime(int16_t mode, int16_t channel, ENCODED_SMPTE_FRAME* out) { GetSMPTEAudioTime(mode, channel, out); }
bool LayerClockSMPTETime(int32_t source, int32_t* rate, ORV_CLOCK_TIME* time) {
    ENCODED_SMPTE_FRAME t{};
    int fps = 25;
    const bool fresh = GetSMPTEAudioTimeExactFrames(static_cast<int16_t>(source), &fps, &t, nullptr);
    if (rate != nullptr) *rate = fps;
    if (time != nullptr) *time = ORV_CLOCK_TIME{t.hours, t.mins, t.secs, t.frames};
    return fresh;
}
int32_t LayerClockSMPTELockFlags(int32_t source) { return GetSMPTEDecoder(static_cast<unsigned>(source))->lockFlags.load(); }
int32_t LayerClockSMPTESlop(int32_t source) { return GetSMPTEDecoder(static_cast<unsigned>(source))->slop.load(); }
int32_t LayerClockSMPTEFrameOffset(int32_t source) {
    return GetSMPTEDecoder(static_cast<unsigned>(source))->globalFrameOffset.load();
}
double LayerClockSMPTESpeedAdjust(int32_t source) {
    // 1 speeds up for 60.02 Hz video; 2 and 3 turn 30 into 29.97 fps and back.
    switch (GetSMPTEDecoder(static_cast<unsigned>(source))->speedAdjust.load()) {
        case 1: return 1.00035;
        case 2: return 30.0 / 29.97;
        case 3: return 29.97 / 30.0;
        default: return 1.0;
    }
}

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
    fill(ClockSeam().GetSMPTEAudioTime, &ListClockSMPTETime);
    fill(clocks.GetSMPTEAudioTimeExactFrames, &LayerClockSMPTETime);
    fill(clocks.GetSMPTELockFlags, &LayerClockSMPTELockFlags);
    fill(clocks.GetSMPTEPlaySlopTime, &LayerClockSMPTESlop);
    fill(clocks.GetSMPTEPlaySpeedAdjust, &LayerClockSMPTESpeedAdjust);
    fill(clocks.GetSMPTEGlobalFrameOffset, &LayerClockSMPTEFrameOffset);
    fill(clocks.MovieWithTimecodeLoaded, &MovieWithTimecodeLoaded);
    fill(LiveInputSound().SMPTEAudioIn, &SMPTEAudioIn);
    SetSMPTEOutputFrameCounter(&GetOrvaneOutputFrameCount);
}

// A desk's SMPTE offsets through the DMX input personalities of the control inputs.
void DMXSMPTEParam(int16_t reader, int16_t parameter, bool, int32_t value) {
    SetSMPTEParamFromDMXInput(reader, parameter, 0, value);
}

void FillControlSeams() {
    SeamFiller fill(Subsystem::DevicesMidi);
    fill(ControlTimecode().SetSMPTEParamFromDMXInput, &DMXSMPTEParam);
    fill(ControlMidiEditor().EditStandardMidiType, &EditStandardMidiType);
}

}  // namespace

void RegisterMidiDevices() {
    AddIdlePassRow(Subsystem::DevicesMidi, 0, &MidiPanelsIdle);
    RegisterPanelKind(kPanelShowControl, &MakeShowControlPanelKind, Subsystem::DevicesMidi);
    RegisterPanelKind(kPanelMSCTrigger, &MakeMSCTriggerPanelKind, Subsystem::DevicesMidi);
    RegisterPanelKind(kPanelOpcode, &MakeOpcodePanelKind, Subsystem::DevicesMidi);
    RegisterPanelKind(kPanelMTCWriter, &MakeMTCWriterPanelKind, Subsystem::DevicesMidi);
    RegisterPanelKind(kPanelMMC, &MakeMMCPanelKind, Subsystem::DevicesMidi);
    RegisterPanelKind(kPanelStandardMidi, &MakeStandardMidiPanelKind, Subsystem::DevicesMidi);
    RegisterPanelKind(kPanelMidiTrigger, &MakeMidiTriggerPanelKind, Subsystem::DevicesMidi);
    RegisterPanelKind(kPanelSMPTEAudioIn, &MakeSMPTEPanelKind, Subsystem::DevicesMidi);
    FillMidiSeams();
    FillControlSeams();
}

}  // namespace orv
