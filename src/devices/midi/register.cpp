/*
 * Connects the MIDI, MSC and timecode devices to the rest of the program by handing function
 * pointers to the panel-kind table and to the seams of the sequencer, engine, live input, control
 * and stats code. RegisterMidiDevices is the entry point and runs the Fill functions one after
 * another. The small adapters between hold no state of their own: at call time they read a MIDI
 * time code reader or a SMPTE decoder and convert types, rates and channel numbers to what the
 * seam expects. Panel makers are passed on as pointers here, not called.
 */
#include "devices/midi/register.h"

#include <cstdio>
#include <string>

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
#include "engine/media_server_device.h"
#include "engine/parameters.h"
#include "hud/pages/stats_tabs.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "liveinput/sound_input.h"
#include "sequencer/seams.h"
#include "shell/eventloop.h"
#include "shell/startup.h"

namespace orv {

namespace {

// MakeMTCWriterControlWindow and MakeSMPTEAudioIn return a short; wrappers like this one drop the
// result, so that each panel kind is registered with a function of the same plain void form.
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
// Both outputs are optional and are filled even when the result is false, so the caller must look
// at the return value to know whether the time is fresh.
bool LayerClockSMPTETime(int32_t source, int32_t* rate, ORV_CLOCK_TIME* time) {
    ENCODED_SMPTE_FRAME t{};
    int fps = 25;
    const bool fresh = GetSMPTEAudioTimeExactFrames(static_cast<int16_t>(source), &fps, &t, nullptr);
    if (rate != nullptr) *rate = fps;
    if (time != nullptr) *time = ORV_CLOCK_TIME{t.hours, t.mins, t.secs, t.frames};
    return fresh;
}
// Loads an atomic of the decoder, so no lock is needed against the sound thread. The value is a
// set of bits: 2 turns the play speed on and 8 turns looping off.
int32_t LayerClockSMPTELockFlags(int32_t source) { return GetSMPTEDecoder(static_cast<unsigned>(source))->lockFlags.load(); }
int32_t LayerClockSMPTESlop(int32_t source) { return GetSMPTEDecoder(static_cast<unsigned>(source))->slop.load(); }
int32_t LayerClockSMPTEFrameOffset(int32_t source) {
    return GetSMPTEDecoder(static_cast<unsigned>(source))->globalFrameOffset.load();
}
// Setting 0 or an unknown one gives the neutral factor 1.0, while GetSMPTEPlaySpeedAdjust answers
// 0 in that case, so one cannot stand in for the other.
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
// The same count bounds the sources that LayerClockMTCTime accepts.
int16_t ListClockReaders() { return GetNumOpcode(); }

// The layers' MIDI time code play modes latch the reader once a render frame.
bool LayerClockMTCTime(ORV_CLOCK_TIME* time, int32_t source, int32_t* rate) {
    ENCODED_SMPTE_FRAME t{};
    short fps = 25;
    // A source out of range leaves both outputs as the caller had them: with two readers, 1 passes
    // and 2 returns false. A true result says only that the reader exists; whether its time is
    // valid is asked through LayerClockMTCValid.
    if (source < 0 || source >= GetNumOpcode()) return false;
    GetMTCSampledTimeNoConvert(&t, static_cast<short>(source), &fps);
    if (time != nullptr) *time = ORV_CLOCK_TIME{t.hours, t.mins, t.secs, t.frames};
    if (rate != nullptr) *rate = fps;
    return true;
}
int32_t LayerClockMTCLockFlags(int32_t source) { return GetMTCLockFlags(static_cast<short>(source)); }
bool LayerClockMTCValid(int32_t source) { return GetIsMTCValid(static_cast<short>(source)); }

// The audio timecode reader as the inputs window's Sound tab shows and sets it.
bool SoundTabSMPTEChannel(int16_t channel, SMPTE_CHANNEL_VIEW* v) {
    if (v == nullptr) return false;
    // Channel 1 is the right reader and any other number falls back to the left, the same rule as
    // Channel() in the SMPTE reader.
    const int16_t n = channel == 1 ? 1 : 0;
    int fps = 25;
    ENCODED_SMPTE_FRAME offset{};
    v->fresh = GetSMPTEAudioTimeExactFrames(n, &fps, &offset, &v->meanSamples);
    v->fps = fps;
    const SMPTEDECODE& d = *GetSMPTEDecoder(static_cast<unsigned>(n));
    // The reader panel's choice: 0 shows the time as received, 1 the offset-applied time.
    v->showInputTime = d.showInputTime.load() == 0;
    // The received time is unpacked from the decoder's published word, but the offset-applied one
    // was filled by the GetSMPTEAudioTimeExactFrames call above, so that call has to come first.
    v->shown = v->showInputTime ? UnpackTime(d.publishedRaw.load()) : offset;
    v->zero = GetSMPTEZeroTime(n);
    v->globalFrameOffset = GetSMPTEGlobalFrameOffset(n);
    // The decoder's own fields are the sound thread's: a diagnostic line may mix two frames.
    for (int i = 0; i < 3; ++i) v->lastFrameBits[i] = d.lastFrameBits[i];
    v->bitErrors = d.bitErrors;
    v->bitCount = d.bitCount;
    v->syncBitCount = d.syncBitCount;
    v->dropFrame = d.dropFrame != 0;
    v->colourFrame = d.colourFrame != 0;
    for (int i = 0; i < 8; ++i) v->userBits[i] = d.userBits[i];
    // The four slots follow the menu numbers of SoundTabSMPTEMenu and SoundTabSMPTESet, so a
    // change of order must be made in all three. Slot 3 is 1 when looping is off, as
    // GetSMPTEPlayLooping tests the no-looping bit.
    v->settings[0] = GetSMPTEPlaySlopTime(n);
    v->settings[1] = GetSMPTEPlaySpeedEnable(n) ? 1 : 0;
    v->settings[2] = GetSMPTEPlaySpeedAdjustValue(n);
    v->settings[3] = GetSMPTEPlayLooping(n) ? 1 : 0;
    return true;
}

std::vector<SMPTE_MENU_ROW> SoundTabSMPTEMenu(int16_t menu) {
    // Points at one of the reader's static tables; an unknown menu returns an empty list before
    // the pointer is used.
    const std::vector<SMPTE_KEY_ROW>* rows = nullptr;
    switch (menu) {
    case 0: rows = &GetSMPTESlopAutoInit(); break;
    case 1: rows = &GetSMPTEPlaySpeedAutoInit(); break;
    case 2: rows = &GetSMPTEPlaySpeedAdjustAutoInit(); break;
    case 3: rows = &GetSMPTEPlayLoopingAutoInit(); break;
    default: return {};
    }
    std::vector<SMPTE_MENU_ROW> out;
    for (const SMPTE_KEY_ROW& r : *rows) out.push_back({r.value, r.menu});
    return out;
}

void SoundTabSMPTESet(int16_t menu, int16_t channel, int32_t value) {
    const int16_t n = channel == 1 ? 1 : 0;
    switch (menu) {
    case 0: SetSMPTEPlaySlopTime(n, value); break;
    case 1: SetSMPTEPlaySpeedEnable(n, value != 0); break;
    case 2: SetSMPTEPlaySpeedAdjustValue(n, value); break;
    // The value means "no looping": row 1 of this menu reads "Off", and any non-zero value sets
    // bit 8 of the lock flags.
    case 3: SetSMPTEPlayLooping(n, value != 0); break;
    default: break;
    }
}

void FillSoundTabSeams() {
    SeamFiller fill(Subsystem::DevicesMidi);
    LiveInputSoundSeam& sound = LiveInputSound();
    fill(sound.GetIsSMPTEControlPanelActive, &GetIsSMPTEControlPanelActive);
    fill(sound.GetIsSMPTEOn, &GetIsSMPTEOn);
    fill(sound.SetSMPTEOnOff, &SetSMPTEOnOff);
    fill(sound.GetSMPTEChannelView, &SoundTabSMPTEChannel);
    fill(sound.ToggleSMPTEShowInputTime, &ToggleSMPTEShowInputTime);
    // The panel's setter is used because it holds the hours to 0 to 31 before the decoder gets
    // them: an hour of 40 becomes 31.
    fill(sound.SetSMPTEZeroTime, &SetSMPTEPanelZeroTime);
    fill(sound.GetSMPTEMenuRows, &SoundTabSMPTEMenu);
    fill(sound.SetSMPTEMenuValue, &SoundTabSMPTESet);
}

void FillMidiSeams() {
    SeamFiller fill(Subsystem::DevicesMidi);
    fill(ClockSeam().GetMTCTime, &ListClockMTCTime);
    fill(ClockSeam().GetNumOpcode, &ListClockReaders);
    fill(MidiDeviceServices().MTCOutputRealTime, &MTCOutputRealTime);
    EngineClockSeam& clocks = EngineClocks();
    fill(clocks.GetMTCSampledTimeNoConvert, &LayerClockMTCTime);
    fill(clocks.GetMTCLockFlags, &LayerClockMTCLockFlags);
    fill(clocks.GetIsMTCValid, &LayerClockMTCValid);
    // Takes the sample that LayerClockMTCTime later hands to the layers. The cue lists do not
    // depend on this step, as ListClockMTCTime asks the reader through GetMTCTime.
    AddFrameStep(FramePhase::SampleTimecodeClocks, &SampleCurrentMTCTimesNOW, Subsystem::DevicesMidi);
    fill(ClockSeam().GetSMPTEAudioTime, &ListClockSMPTETime);
    fill(clocks.GetSMPTEAudioTimeExactFrames, &LayerClockSMPTETime);
    fill(clocks.GetSMPTELockFlags, &LayerClockSMPTELockFlags);
    fill(clocks.GetSMPTEPlaySlopTime, &LayerClockSMPTESlop);
    fill(clocks.GetSMPTEPlaySpeedAdjust, &LayerClockSMPTESpeedAdjust);
    fill(clocks.GetSMPTEGlobalFrameOffset, &LayerClockSMPTEFrameOffset);
    fill(clocks.MovieWithTimecodeLoaded, &MovieWithTimecodeLoaded);
    fill(LiveInputSound().SMPTEAudioIn, &SMPTEAudioIn);
    // Runs the other way round from the fills: a counter is handed in to the SMPTE side instead of
    // a function of this library being handed out.
    SetSMPTEOutputFrameCounter(&GetOrvaneOutputFrameCount);
}

// A desk's SMPTE offsets through the DMX input personalities of the control inputs.
void DMXSMPTEParam(int16_t reader, int16_t parameter, bool, int32_t value) {
    // The seam's bool has no use in the reader, which leaves its third parameter unnamed, so a
    // plain 0 takes its place.
    SetSMPTEParamFromDMXInput(reader, parameter, 0, value);
}

// The Stats page's rows of MIDI time code readers 0 and 1: the time, its rate, whether it is
// valid and the layers locked to it (play mode 20) with their frames.
void MTCReaderText(int32_t reader, char* text, int32_t size) {
    if (!text || size <= 0) return;
    ENCODED_SMPTE_FRAME t{};
    short fps = 0;
    if (!GetMTCTimeNoConvert(&t, static_cast<short>(reader), &fps)) {
        std::snprintf(text, static_cast<size_t>(size), "%s", "Not active");
        return;
    }
    const bool valid = GetIsMTCValid(static_cast<short>(reader));
    char locked[512] = {};
    size_t used = 0;
    if (valid) {
        for (int16_t layer = 0; layer < GetNumOrv3Layers(); ++layer) {
            float mode = 0, frame = 0;
            // Parameter 16 is the play mode and 37 the frame. Both values start at 0 for each
            // layer, so nothing carries over from the one before.
            if (!GetOrvIIIParamForCueEdit(layer, 16, &mode, nullptr) || static_cast<int>(mode) != 20) continue;
            GetOrvIIIParamForCueEdit(layer, 37, &frame, nullptr);
            // An entry is normally 9 characters: layer index 0 at frame 1234 gives "001-234  ",
            // counting layers from 1 and keeping the last three digits of the frame. Stopping at
            // 16 bytes left keeps entries whole. It also keeps `used` inside the buffer, as
            // snprintf returns the length it wanted, not the length it wrote.
            if (used + 16 >= sizeof locked) break;
            used += static_cast<size_t>(std::snprintf(locked + used, sizeof locked - used, "%.3d-%.3d  ", layer + 1,
                                                      static_cast<int>(frame) % 1000));
        }
    }
    // Nothing has been written both when the time is not valid and when no layer follows the
    // reader, so both cases show "*".
    if (used == 0) std::snprintf(locked, sizeof locked, "%s", "*");
    // The hours byte of MIDI time code carries the rate above its low five bits, so the mask
    // leaves the hour alone: 0x61 prints as 01. A time that is not valid keeps its digits but
    // shows 0fps and "--".
    std::snprintf(text, static_cast<size_t>(size), "%.2d:%.2d:%.2d:%.2d %dfps %s Layer Lock( %s )", t.hours & 0x1F, t.mins,
                  t.secs, t.frames, valid ? fps : 0, valid ? "OK" : "--", locked);
}

// SMPTE audio readers 0 and 1: the time, rate, validity and 44100 over the measured frame length.
void SMPTEReaderText(int32_t reader, char* text, int32_t size) {
    if (!text || size <= 0) return;
    ENCODED_SMPTE_FRAME t{};
    int fps = 0;
    float mean = 0;
    const bool valid = GetSMPTEAudioTimeExactFrames(static_cast<int16_t>(reader), &fps, &t, &mean);
    // A mean of 1764 samples prints 25.00000 and one of 1470 prints 30.00000. A mean of 0 prints 0
    // instead of dividing by it.
    std::snprintf(text, static_cast<size_t>(size), "%.2d:%.2d:%.2d:%.2d %dfps %s %2.5f", t.hours, t.mins, t.secs, t.frames,
                  fps, valid ? "OK" : "--", mean != 0.0f ? 44100.0 / static_cast<double>(mean) : 0.0);
}

void FillStatsSeams() {
    SeamFiller fill(Subsystem::DevicesMidi);
    fill(StatsClocks().GetMTCReaderText, &MTCReaderText);
    fill(StatsClocks().GetSMPTEReaderText, &SMPTEReaderText);
}

void FillControlSeams() {
    SeamFiller fill(Subsystem::DevicesMidi);
    fill(ControlTimecode().SetSMPTEParamFromDMXInput, &DMXSMPTEParam);
    fill(ControlMidiEditor().EditStandardMidiType, &EditStandardMidiType);
}

}  // namespace

// The seams are filled whether or not a device exists yet. For the SMPTE reader,
// MakeSMPTEPanelKind only registers InitSMPTETrigger, and until that has run and found an instance
// GetIsSMPTEControlPanelActive answers false.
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
    FillSoundTabSeams();
    FillStatsSeams();
}

}  // namespace orv
