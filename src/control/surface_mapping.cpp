// What a received MIDI message of a MIDI controller unit does, chosen by the unit's surface type:
// faders set layer intensity, encoders edit parameters, buttons and notes run presets, transport
// buttons drive a layer, Mackie page and bank keys choose what the surface edits, and the
// visual-FX and modifier types forward the message. Runs on the play-bar tick.
#include <memory>

#include "control/control_seams.h"
#include "control/midi_controller.h"
#include "engine/controllers.h"
#include "engine/parameters.h"
#include "engine/visualfx_host.h"
#include "layers/midi_autofade_fx.h"
#include "library/presets.h"
#include "sequencer/queues.h"

namespace orv {

// The first number of a row is the parameter that MackieEncoder edits on page 3, where
// singleParameterIndex is the row number: index 10 picks parameter 5, "Size". Moving rows
// therefore changes what the bank keys step through. The second number runs from 0 to 4, in step
// with kGroups, and a row may have no label.
const std::array<PAGE_PARAMETER_ROW, kPageParameterRows> thePageParameters = {{
    {28, 0, "Libry"}, {29, 0, nullptr}, {30, 0, nullptr}, {31, 0, nullptr},
    {1, 0, "PlaySP"}, {16, 0, "PlayMd"}, {39, 0, nullptr}, {37, 0, nullptr},
    {14, 1, nullptr}, {15, 1, nullptr}, {5, 1, "Size"}, {2, 1, "Z Rot"},
    {3, 1, "X Rot"}, {4, 1, "Y Rot"}, {32, 1, nullptr}, {33, 1, nullptr},
    {7, 2, "Intsty"}, {11, 2, "Col FX"}, {8, 2, nullptr}, {9, 2, nullptr},
    {10, 2, nullptr}, {34, 2, nullptr},
    {13, 3, "Vis FX"}, {35, 3, "Param1"}, {36, 3, "Param2"}, {38, 3, "Param3"},
    {19, 4, "Key X1"}, {20, 4, "Key Y1"}, {21, 4, "Key X2"}, {22, 4, "Key Y2"},
    {23, 4, "Key X3"}, {24, 4, "Key Y3"}, {25, 4, "Key X4"}, {26, 4, "Key Y4"},
}};

namespace {

constexpr int kParamPlaySpeed = 1;
constexpr int kParamIntensity = 7;
constexpr int kGroups = 5;

// Transport codes of the layer transport buttons.
enum : int32_t {
    kTransportStop = 8193,
    kTransportPlay = 8194,
    kTransportLoop = 8196,
    kTransportInFrame = 8208,
    kTransportOutFrame = 8209,
    kTransportFastForward = 8448,
    kTransportFastReverse = 8704
};

// Sets one parameter of a layer at once, as a one-entry cue block with a Snap fade.
void SnapLayerParameter(int16_t layer, int32_t parameter, float value) {
    // The block is freed when this function returns, so the recall must not need it after that.
    auto block = std::make_unique<ONE_CUE_PARAMETER_BLOCK>();
    ONEORVANEIIICUEPARAMETER& e = block->entries[0];
    e.parameterNumber = parameter;
    e.fadeType = 1;  // "Snap"
    e.value = value;
    e.seconds = 0.1f;
    RecallCueToOrvaneIII(layer, block.get());
}

void QueuePreset(int preset) {
    // Numbers outside the preset table (note 0 of the first note type, the bank past the last)
    // are refused by the queue.
    if (preset < 0 || preset >= kNumPresets) return;
    PutPresetInCommandBuffer(kPresetSourceMidi, static_cast<int16_t>(preset));
}

void Transport(int16_t layer, int32_t code) { ControlTransport().DoTransportButtons(layer, code); }

// A fader's 14-bit value as intensity 0-1; the bottom of the travel counts as 0.
float FaderIntensity(int value) {
    // The cut leaves a small step at the bottom: 511 gives 0, 512 gives about 0.031, and 16383
    // gives exactly 1.
    if (value < 512) return 0.0f;
    if (value > 16383) value = 16383;
    return static_cast<float>(value) / 16383.0f;
}

// Index of the last bank of 16 presets, not the number of banks: 40 presets give 40 / 16 = 2, so
// the banks are 0 to 2. Step takes it as its inclusive upper end.
int LastBank() { return GetNumPresets() / 16; }

// The transport keys shared by the Alpha track and the Mackie surfaces.
bool TransportKey(int16_t layer, int note, int velocity) {
    // Notes 91 and 92 wind only while held, so velocity 0, a release sent as a note-on, stops the
    // layer. Callers handle a true note-off for these two keys themselves. The result tells
    // whether the note was a transport key.
    switch (note) {
        case 86: Transport(layer, kTransportLoop); return true;
        case 91: Transport(layer, velocity != 0 ? kTransportFastReverse : kTransportStop); return true;
        case 92: Transport(layer, velocity != 0 ? kTransportFastForward : kTransportStop); return true;
        case 93: Transport(layer, kTransportStop); return true;
        case 94: Transport(layer, kTransportPlay); return true;
        default: return false;
    }
}

void FaderBox(ONEMIDICONTROLLER* unit, const MIDICOMMAND* m) {
    if (m->kind != kMidiControlChange) return;
    const int controller = m->data1;
    if (controller >= 65 && controller <= 80) {
        // Only the full value counts as a press, so the release message does not queue the preset
        // a second time.
        if (m->data2 != 127) return;
        QueuePreset(controller - 65);
        // Send the button back off.
        THE_SEQ_CUE cue{};
        cue.DeviceType = kMidiControllerDevice;
        cue.DeviceID = m->unit;
        cue.Command = kMidiCueControl;
        cue.Data1 = static_cast<int16_t>(controller);
        cue.Data2 = 0;
        PutCueInControlPanelOutputBuffer(&cue);
    } else if (controller >= 81 && controller <= 88) {
        const int layer = controller - 81;
        // This timer is stamped 60 ticks ahead of now, while AlphaTrack stores the current tick in
        // its own timers; the two must not be compared as if they meant the same moment.
        unit->surface.faderBoxTimers[static_cast<size_t>(layer)] = SurfaceTicks() + 60;
        // This value has 7 bits and no cut at the bottom, so it does not go through
        // FaderIntensity: 64 gives 64 / 127, about 0.5.
        SnapLayerParameter(static_cast<int16_t>(layer), kParamIntensity, static_cast<float>(m->data2) / 127.0f);
    }
}

// All fader and transport actions here go to layer 0. Notes 40 to 45 choose pages 0 to 5, and
// notes 54 to 69 are the 16 presets of the current bank.
void AlphaTrack(ONEMIDICONTROLLER* unit, const MIDICOMMAND* m) {
    SURFACE_STATE& s = unit->surface;
    const int d1 = m->data1;
    if (m->kind == kMidiNoteOn) {
        if (d1 >= 40 && d1 <= 45) s.page = static_cast<int16_t>(d1 - 40);
        else if (d1 >= 54 && d1 <= 69) {
            if (m->data2 == 127) QueuePreset(s.presetBank * 16 + d1 - 54);
        } else TransportKey(0, d1, m->data2);
    } else if (m->kind == kMidiNoteOff) {
        // Covers units that release a key with a real note-off; TransportKey covers a note-on with
        // velocity 0.
        if (d1 == 91 || d1 == 92) Transport(0, kTransportStop);
    } else if (m->kind == kMidiPitchBend) {
        // A pitch bend carries its whole 14-bit value in data1, and the channel is used only to
        // refuse messages above 7.
        if (m->channel > 7) return;
        s.faderTimers[0] = SurfaceTicks();
        SnapLayerParameter(0, kParamIntensity, FaderIntensity(d1));
    }
}

// Moves a value by delta and wraps at both ends, with last included: for last = 4, one step up
// from 4 gives 0 and one step down from 0 gives 4. With last = 0 the value stays 0.
void Step(int16_t& value, int delta, int last) {
    int v = value + delta;
    if (v < 0) v = last;
    if (v > last) v = 0;
    value = static_cast<int16_t>(v);
}

// Page 1 edits eight parameters of the current layer, one for each strip; page 3 edits one
// parameter across layers, with the strip number as the layer. On other pages the encoders do
// nothing.
void MackieEncoder(ONEMIDICONTROLLER* unit, int strip, int value) {
    const SURFACE_STATE& s = unit->surface;
    const int delta = MackieEncoderDelta(value);
    int layer = 0;
    int parameter = 0;
    if (s.page == 1) {
        layer = s.currentLayer;
        parameter = s.stripParameters[static_cast<size_t>(strip)];
    } else if (s.page == 3) {
        layer = strip;
        if (s.singleParameterIndex >= 0 && s.singleParameterIndex < kPageParameterRows)
            parameter = thePageParameters[static_cast<size_t>(s.singleParameterIndex)].parameter;
    } else {
        return;
    }
    // Parameter 0 means nothing is assigned: an empty strip on page 1, or an index outside the
    // table on page 3.
    if (parameter == 0) return;
    int32_t current = 0;
    if (!GetOrvIIIParamForController(layer, parameter, &current, nullptr)) return;
    int32_t minimum = 0, maximum = 0;
    GetOrvIIIParamControllerMinMax(0, static_cast<uint32_t>(parameter), &minimum, &maximum);
    // The encoder is relative, so the new value is built on the one just read and then held within
    // the limits: 98 with a delta of 16 and a maximum of 100 ends at 100.
    int32_t v = current + delta;
    if (v < minimum) v = minimum;
    if (v > maximum) v = maximum;
    SetOrvIIIParamFromController(layer, parameter, v);
}

// Serves the main unit and the extender alike. Page, bank and current layer live in the unit's own
// surface state, so each unit keeps its own choice, and the transport keys drive that unit's
// current layer.
void Mackie(ONEMIDICONTROLLER* unit, const MIDICOMMAND* m) {
    SURFACE_STATE& s = unit->surface;
    const int d1 = m->data1;
    const int d2 = m->data2;
    if (m->kind == kMidiNoteOn) {
        if (d1 >= 24 && d1 <= 31) {
            if (d2 == 127) s.currentLayer = static_cast<int16_t>(d1 - 24);
        } else if (d1 >= 40 && d1 <= 45) {
            s.page = static_cast<int16_t>(d1 - 40);
        } else if (d1 == 48 || d1 == 49) {
            if (d2 != 127) return;
            const int delta = d1 == 48 ? -1 : 1;
            // The two bank keys step whatever the current page shows: the parameter group on page
            // 1, the table row on page 3, the preset bank on pages 4 and 5. Each wraps around at
            // its ends.
            switch (s.page) {
                case 1: Step(s.parameterGroup, delta, kGroups - 1); break;
                case 3: Step(s.singleParameterIndex, delta, kPageParameterRows - 1); break;
                case 4:
                case 5: Step(s.presetBank, delta, LastBank()); break;
                default: break;
            }
        } else if (d1 >= 54 && d1 <= 69) {
            if (d2 == 127) QueuePreset(s.presetBank * 16 + d1 - 54);
        } else if (d1 == 87 || d1 == 89) {
            Transport(s.currentLayer, kTransportInFrame);
        } else if (d1 == 88 || d1 == 90) {
            Transport(s.currentLayer, kTransportOutFrame);
        } else {
            TransportKey(s.currentLayer, d1, d2);
        }
    } else if (m->kind == kMidiNoteOff) {
        if (d1 == 91 || d1 == 92) Transport(s.currentLayer, kTransportStop);
    } else if (m->kind == kMidiControlChange) {
        if (d1 >= 16 && d1 <= 23) MackieEncoder(unit, d1 - 16, d2);
    } else if (m->kind == kMidiPitchBend) {
        if (m->channel > 7) return;
        // Both units send fader channels 0 to 7, so the extender's are moved up by eight: channel
        // 2 sets layer 2 on the main unit and layer 10 on the extender.
        const int layer = m->channel + (unit->typeCode == kSurfaceMackieExtender ? 8 : 0);
        SnapLayerParameter(static_cast<int16_t>(layer), kParamIntensity, FaderIntensity(d1));
    }
}

}  // namespace

// Turns the raw encoder byte into a signed step that grows faster at higher speed. Values from 1
// up are positive and values from 65 up negative: 5 gives 5, 10 gives 20, 14 gives 42, 70 gives -6
// and 77 gives -39. Bytes outside these ranges give 0, which leaves the parameter as it is.
int MackieEncoderDelta(int d) {
    if (d >= 1 && d <= 7) return d;
    if (d >= 8 && d <= 12) return 2 * d;
    if (d >= 13 && d <= 15) return 3 * d;
    if (d >= 65 && d <= 71) return 64 - d;
    if (d >= 72 && d <= 75) return 2 * (64 - d);
    if (d >= 76 && d <= 79) return 3 * (64 - d);
    return 0;
}

// The MIDI channel is used directly as the layer number. Controller 37 is doubled into the play
// speed, so 50 sets 100 and 127 sets 254; other messages are ignored.
short DoLayerMidiCCMessages(short channel, short kind, short data1, short data2) {
    if (kind == kMidiControlChange && data1 == 37)
        SnapLayerParameter(channel, kParamPlaySpeed, 2.0f * static_cast<float>(data2));
    return 0;
}

// Keeps the latest raw value of each controller for later use. The range test protects the array
// index, and the channel is ignored, so the same controller on two channels shares one slot.
// Returns 1 only when a value was stored.
short DoMidiModifierCCMessages(ONEMIDICONTROLLER* unit, short, short kind, short controller, short value) {
    if (unit == nullptr || kind != kMidiControlChange || controller < 0 || controller > 127) return 0;
    unit->surface.modifierValues[static_cast<size_t>(controller)] = value;
    return 1;
}

// Each unit has a single type code, which selects one handler here. A message from a unit of any
// other type is dropped.
void CueFromMidiController(ONEMIDICONTROLLER* unit, const MIDICOMMAND* m) {
    if (unit == nullptr || m == nullptr) return;
    const uint32_t type = unit->typeCode;
    if (type == kSurfaceMidiVisualFX) {
        SendMidiNotesToVisualFXPlugin(m->channel, m->kind, m->data1, m->data2);
        SendMidiNotesToVisualFXNonPlugin(m->channel, m->kind, m->data1, m->data2);
        SendMidiNotesToMidiControllers(m->channel, m->kind, m->data1, m->data2);
    } else if (type == kSurfaceLayerSpeed) {
        DoLayerMidiCCMessages(m->channel, m->kind, m->data1, m->data2);
    } else if (type == kSurfaceModifierCC) {
        DoMidiModifierCCMessages(unit, m->channel, m->kind, m->data1, m->data2);
    } else if (type >= kSurfaceNotePresets1 && type <= kSurfaceNotePresets500) {
        // Indexed by distance from the first note type, so the six type codes must stay
        // consecutive and in this order. Note 1 is the first preset of its block: with base 200 it
        // gives 200 + 1 - 1 = preset 200.
        static constexpr int kBase[] = {0, 100, 200, 300, 400, 500};
        if (m->kind == kMidiNoteOn) QueuePreset(m->data1 + kBase[type - kSurfaceNotePresets1] - 1);
    } else if (type == kSurfaceFaderBox) {
        FaderBox(unit, m);
    } else if (type == kSurfaceAlphaTrack) {
        AlphaTrack(unit, m);
    } else if (type == kSurfaceMackie || type == kSurfaceMackieExtender) {
        Mackie(unit, m);
    }
}

}  // namespace orv
