/*
 * Sends cues as MIDI channel messages on an instance's output port and turns received channel
 * messages into cues. InitStandardMidi sets the number of instances and registers the callbacks;
 * lookups by unit number then go through Unit, which answers null outside that count. Ports number
 * their channels 1 to 16, with 0 for off, while status bytes and received commands count from 0,
 * hence the +1 and -1 conversions. Sending and receiving both update the program, pitch and
 * controller values, so their getters report the latest value in either direction.
 */
#include "devices/midi/midi_panels.h"
#include "devices/midi/standard_midi.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/prefs.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/input.h"
#include "devices/framework/settings.h"
#include "devices/midi/midi_cue_rows.h"
#include "sequencer/noteoff.h"

namespace orv {
namespace {

constexpr long kInputPortCode = SettingsType("mdgI");
constexpr long kOutputPortCode = SettingsType("mdgO");
constexpr long kLegacyRecordType = SettingsType("Midi");
// The octave and the ten knob controllers lie in bytes 696 to 717, so the exact size check in
// LoadSettings keeps those reads inside the block.
constexpr size_t kLegacyRecordSize = 720;
constexpr short kPanelHeight = 90;
constexpr int kKnobs = 10;

// The atomic members make this struct impossible to copy or assign as a whole, so a reset has to
// go field by field.
struct ONE_MIDI_IO {
    SERIALDEVICE outputPort{};
    SERIALDEVICE inputPort{};
    int16_t octave = 0;
    std::atomic<int16_t> program{0};
    // A bend is a 14-bit number, 0 to 16383, and its centre 8192 means no bend.
    std::atomic<int16_t> pitch{8192};
    std::array<int16_t, kKnobs> knobController{};
    std::array<std::atomic<int16_t>, 128> controllerValue{};
    MIDICOMMAND lastCommand{};  // tick writes, panel reads: a display only
};

std::array<ONE_MIDI_IO, kMaxStandardMidi> TheMidi;
std::atomic<short> numMidi{0};

// Until InitStandardMidi stores a count, numMidi is 0 and each unit number is refused, so callers
// must handle null.
ONE_MIDI_IO* Unit(short unit) {
    if (unit < 0 || unit >= numMidi.load()) return nullptr;
    return &TheMidi[static_cast<size_t>(unit)];
}

void Write(ONE_MIDI_IO& d, std::initializer_list<uint8_t> bytes) {
    const std::vector<uint8_t> data(bytes);
    MidiDataOutpDevice(data.data(), nullptr, static_cast<short>(data.size()), &d.outputPort);
}

// The preferences are read first. The older record is consulted only when they hold no input port
// for the instance, and its octave and knob controllers then replace the values just read. The
// loop runs over numMidi, so the call does nothing before InitStandardMidi has set it.
void LoadSettings() {
    for (short n = 0; n < numMidi.load(); ++n) {
        ONE_MIDI_IO& d = TheMidi[static_cast<size_t>(n)];
        const bool found = GetSerialPortFromXML(kInputPortCode, n, &d.inputPort);
        GetSerialPortFromXML(kOutputPortCode, n, &d.outputPort);
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "midiIO/Octave", n, 2, &d.octave);
        for (int k = 0; k < kKnobs; ++k)
            GetIntegerWith2DKeyIndexPreferences(kPrefsSettings, "midiIO/contKnobController", n, k, 2,
                                                &d.knobController[static_cast<size_t>(k)]);
        if (found) {
            CheckForCTBDeviceName(&d.outputPort, &d.inputPort);
        } else if (SettingsBlock block = LoadSettingsResource(kLegacyRecordType, static_cast<short>(5000 + n));
                   block && block->size() == kLegacyRecordSize) {
            // The older record: the octave and the knobs' controllers (its port images are not
            // read: the ports stay off until chosen).
            const uint8_t* b = block->data();
            // The record holds 16-bit numbers with the low byte first: bytes 3 and 0 give octave
            // 3. Knob k starts at 698 + 2k, so knob 9 uses bytes 716 and 717.
            d.octave = static_cast<int16_t>(b[696] | (b[697] << 8));
            for (int k = 0; k < kKnobs; ++k)
                d.knobController[static_cast<size_t>(k)] =
                    static_cast<int16_t>(b[698 + 2 * k] | (b[699 + 2 * k] << 8));
        }
        // The bend is not part of the saved settings, so loading them puts it back to the centre.
        d.pitch.store(8192);
    }
}

// Writes the same keys that LoadSettings reads, for the active instances only. Program, pitch and
// controller values are running state and are not kept.
void SaveSettings() {
    for (short n = 0; n < numMidi.load(); ++n) {
        ONE_MIDI_IO& d = TheMidi[static_cast<size_t>(n)];
        SaveSerialPortToXML(kInputPortCode, n, &d.inputPort);
        SaveSerialPortToXML(kOutputPortCode, n, &d.outputPort);
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "midiIO/Octave", n, d.octave);
        for (int k = 0; k < kKnobs; ++k)
            SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, "midiIO/contKnobController", n, k,
                                                 d.knobController[static_cast<size_t>(k)]);
    }
}

}  // namespace

// Answers 1 whether or not something was sent: a unit out of range or a port with channel 0 simply
// drops the cue.
short StandardMidiOut(THE_SEQ_CUE* cue) {
    ONE_MIDI_IO* d = cue != nullptr ? Unit(cue->DeviceID) : nullptr;
    if (d == nullptr || d->outputPort.MidiChannel < 1 || d->outputPort.MidiChannel > 16) return 1;
    // Channel 3 becomes 2 here, so its program change starts with 0xC2. The data bytes are cut to
    // 7 bits because a set top bit marks a status byte in MIDI.
    const uint8_t c = static_cast<uint8_t>(d->outputPort.MidiChannel - 1);
    const uint8_t d1 = static_cast<uint8_t>(cue->Data1 & 0x7F), d2 = static_cast<uint8_t>(cue->Data2 & 0x7F);
    switch (cue->Command) {
        // A note cue carries its length in CueEnd, which goes along so that the note-off can
        // follow by itself. The separate note-on and note-off commands below send just their one
        // message.
        case kMidiCueNote: PlayNoteWithTimedOff(&d->outputPort, c, d1, d2, cue->CueEnd); break;
        case kMidiCueProgram:
            d->program.store(d1);
            Write(*d, {static_cast<uint8_t>(0xC0 + c), d1});
            break;
        case kMidiCueControl:
            d->controllerValue[d1].store(d2);
            Write(*d, {static_cast<uint8_t>(0xB0 + c), d1, d2});
            break;
        case kMidiCuePitch:
            // The bend goes out as two 7-bit halves, low half first: 8192 is sent as 0 and 64.
            d->pitch.store(cue->Data1);
            Write(*d, {static_cast<uint8_t>(0xE0 + c), static_cast<uint8_t>(cue->Data1 & 0x7F),
                       static_cast<uint8_t>((cue->Data1 >> 7) & 0x7F)});
            break;
        case kMidiCueNoteOn: Write(*d, {static_cast<uint8_t>(0x90 + c), d1, d2}); break;
        case kMidiCueNoteOff: Write(*d, {static_cast<uint8_t>(0x80 + c), d1, d2}); break;
        default: break;
    }
    return 1;
}

short MidiNewInputParse(PARSEMIDIIN* in) {
    ONE_MIDI_IO* d = in != nullptr ? Unit(in->unit) : nullptr;
    if (d == nullptr) return 0;
    ParseMidiByteForBinding(in, &d->inputPort, kStandardMidiDevice, nullptr);
    return 0;
}

// Answers 1 when the cue is complete and 0 when there is nothing to record yet. A note needs two
// calls: note-on stores the start, and the matching note-off yields one note cue with its length.
short StandardMidiInput(MIDICOMMAND* cmd, THE_SEQ_CUE* cue) {
    ONE_MIDI_IO* d = cmd != nullptr ? Unit(cmd->unit) : nullptr;
    if (d == nullptr || cue == nullptr) return 0;
    // Stored before the channel test, so the panel's last-message text also shows messages on
    // channels this instance does not listen to.
    d->lastCommand = *cmd;
    // A received channel 0 matches a port set to 1. A port set to 0, which is off, matches none of
    // the channels 0 to 15.
    if (d->inputPort.MidiChannel != cmd->channel + 1) return 0;
    // The start time is a parameter because a finished note must begin at its note-on, not at the
    // note-off that completes it. The port is also marked active here, so messages that fail the
    // channel test do not mark it.
    auto fill = [&](int16_t command, const ENCODED_SMPTE_FRAME& start) {
        cue->Command = command;
        cue->DeviceType = kStandardMidiDevice;
        cue->DeviceID = cmd->unit;
        cue->CueStart = start;
        cue->Data1 = cmd->data1;
        cue->Data2 = cmd->data2;
        SetpDeviceActive(&d->inputPort);
    };
    switch (cmd->kind) {
        case kMidiNoteOn:
            fill(kMidiCueNote, cmd->recordTime);
            // The length is unknown until the key is released, so the command waits in the list
            // and the answer is 0 even though the cue has been filled.
            AddToNoteOnList(cmd);
            return 0;
        case kMidiProgramChange:
            fill(kMidiCueProgram, cmd->recordTime);
            d->program.store(cmd->data1);
            return 1;
        case kMidiControlChange:
            fill(kMidiCueControl, cmd->recordTime);
            d->controllerValue[static_cast<size_t>(cmd->data1 & 0x7F)].store(cmd->data2);
            return 1;
        case kMidiPitchBend:
            fill(kMidiCuePitch, cmd->recordTime);
            d->pitch.store(cmd->data1);
            return 1;
        case kMidiPolyPressure:
            fill(kMidiCuePolyPressure, cmd->recordTime);
            return 1;
        case kMidiNoteOff: {
            int16_t velocity = 0;
            ENCODED_SMPTE_FRAME start{}, length{};
            // A note-off without a listed note-on has no start or length, so it makes no cue.
            if (SetNoteLengthFromNoteOnList(cmd, &velocity, &start, &length) == 0) return 0;
            fill(kMidiCueNote, start);
            // This must follow fill, which has just put the release velocity into Data2. The
            // note-on's velocity replaces it, and the release velocity moves to Data3.
            cue->Data2 = velocity;
            cue->Data3 = cmd->data2;
            cue->CueEnd = length;
            return 1;
        }
        default: return 0;
    }
}

namespace {

// The parts of a notes cue's command cell, from its left edge: the name, data byte 1 (a click
// there picks it), data byte 2, the "Length" label and a note's length.
constexpr short kRowName = 48;
constexpr short kRowValueEnd = 90;
constexpr short kRowSecond = 92;
constexpr short kRowLabel = 130;
constexpr short kRowLabelEnd = 170;
constexpr short kRowLength = 174;

// A null answer means the row has no name for this command; StandardMidiCommandString then draws
// nothing.
const char* RowName(int16_t command) {
    switch (command) {
        case kMidiCueNote: return "Note";
        case kMidiCueProgram: return "Prog";
        case kMidiCueControl: return "Control";
        case kMidiCuePitch: return "Pitch";
        case kMidiCueNoteOn: return "Note On";
        case kMidiCueNoteOff: return "Note Off";
        default: return nullptr;
    }
}

std::string Number(const char* format, int value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

void DrawCommandRow(DRAWGRIDITEM* item, const THE_SEQ_CUE& cue, const char* name) {
    MidiRowField(item, 0, kRowName, name, kMidiRowNameColour);
    // These widths follow from the column edges: 90 - 48 gives 42 pixels for data byte 1, and 130
    // - 92 gives 38 for data byte 2.
    const short value = kRowValueEnd - kRowName;
    const short second = kRowLabel - kRowSecond;
    switch (cue.Command) {
        case kMidiCueNote:
            MidiRowField(item, kRowName, value, Number("%3d", cue.Data1), kMidiRowDataColour, true);
            MidiRowField(item, kRowSecond, second, Number("@ %3d", cue.Data2), kMidiRowDataColour);
            MidiRowLabel(item, kRowLabel, kRowLabelEnd - kRowLabel, "Length");
            MidiRowField(item, kRowLength, 0, MidiRowTime(cue.CueEnd), kMidiRowDataColour);
            break;
        case kMidiCueProgram: MidiRowField(item, kRowName, value, Number("%3d", cue.Data1), kMidiRowDataColour); break;
        case kMidiCueControl:
            MidiRowField(item, kRowName, value, Number("%3d", cue.Data1), kMidiRowDataColour);
            MidiRowField(item, kRowSecond, second, Number("@ %3d", cue.Data2), kMidiRowDataColour);
            break;
        case kMidiCuePitch:
            // Shown relative to the centre, so 8192 reads 0, 0 reads -8192 and 16383 reads 8191.
            MidiRowField(item, kRowName, value, Number("%5d", cue.Data1 - 8192), kMidiRowDataColour);
            break;
        default: break;
    }
}

}  // namespace

// Works in two ways. While a row is being drawn it paints the coloured fields itself and answers
// null, so there is no text left to print. Otherwise it writes plain text, for which the buffer
// must hold at least 64 characters; a command without a case leaves the buffer as it was.
char* StandardMidiCommandString(THE_SEQ_CUE* cue, char* buffer) {
    if (cue == nullptr || buffer == nullptr) return buffer;
    if (DRAWGRIDITEM* item = MidiRowBeingDrawn()) {
        const char* name = RowName(cue->Command);
        if (name == nullptr) return buffer;
        DrawCommandRow(item, *cue, name);
        return nullptr;
    }
    switch (cue->Command) {
        case kMidiCueNote: std::snprintf(buffer, 64, "Note %3d @ %3d", cue->Data1, cue->Data2); break;
        case kMidiCueProgram: std::snprintf(buffer, 64, "Program %3d", cue->Data1); break;
        case kMidiCueControl: std::snprintf(buffer, 64, "Controller %3d @ %3d", cue->Data1, cue->Data2); break;
        case kMidiCuePitch: std::snprintf(buffer, 64, "Pitch Bend %5d", cue->Data1 - 8192); break;
        case kMidiCueNoteOn: std::snprintf(buffer, 64, "NoteOn %3d @ %3d", cue->Data1, cue->Data2); break;
        case kMidiCueNoteOff: std::snprintf(buffer, 64, "NoteOff %3d @ %3d", cue->Data1, cue->Data2); break;
        default: break;
    }
    return buffer;
}

char* StandardMidiDeviceString(THE_SEQ_CUE* cue, char* buffer) {
    // Instances count from 0 inside and from 1 on screen; a null cue is shown as instance 1.
    const int unit = (cue ? cue->DeviceID : 0) + 1;
    if (DRAWGRIDITEM* item = MidiRowBeingDrawn()) {
        // The "Midi" label, then the instance, where a click chooses another.
        MidiRowLabel(item, 0, 30, "Midi");
        MidiRowField(item, 32, 0, Number("%d", unit), kMidiRowNameColour, true);
        return nullptr;
    }
    if (buffer != nullptr) std::snprintf(buffer, 32, "Midi %d", unit);
    return buffer;
}

short StandardMidiEditType(short message, THE_SEQ_CUE* cue, void* rect) {
    if (cue == nullptr) return 0;
    // 1 and 7: the device column; 2 and 8: the command column's cue editor.
    if (message == 1 || message == 7) return EditStandardMidiUnit(cue, rect);
    if (message == 2 || message == 8) {
        switch (cue->Command) {
            case 1: case 2: case 4: case 7: case 8: case 9: case 10:
                // The editor's non-zero answer becomes 2048, this function's result for a changed
                // command cell. Note-on and note-off cues (14 and 15) are not in the list and
                // cannot be edited here.
                return EditStandardMidiType(cue, rect) != 0 ? 2048 : 0;
            default: return 0;
        }
    }
    // 10: scaling a controller value by an input range (the MIDI trigger device).
    if (message != 10 || cue->Command != kMidiCueControl || cue->InputRange == nullptr) return 0;
    // InputRange must point at three numbers: minimum, maximum and the current value. An empty
    // range is refused, as it would divide by zero.
    const int16_t minimum = cue->InputRange[0], maximum = cue->InputRange[1], value = cue->InputRange[2];
    if (maximum == minimum) return 0;
    // With a range of 0 to 255, a value of 128 gives 128 * 127 / 255 = 63, the fraction being
    // dropped. Multiplying first keeps the precision that integer division would lose.
    cue->Data2 = static_cast<int16_t>(value * 127 / (maximum - minimum));
    return 0;
}

short MidiMessages(short message, const DEVICE_MESSAGE_ARGS*) {
    switch (message) {
        case kDeviceMsgLoadSettings: LoadSettings(); return 0;
        // Shutting down falls through to saving, so the settings are written then as well.
        case kDeviceMsgShutDown:
        case kDeviceMsgSaveSettings: SaveSettings(); return 0;
        case kDeviceMsgRowHeight: return MidiPanelRowHeight(kStandardMidiPanelDialog, kPanelHeight);
        default: return 0;
    }
}

SERIALDEVICE* GetStandardMidiOutputPort(short unit) {
    ONE_MIDI_IO* d = Unit(unit);
    return d ? &d->outputPort : nullptr;
}
SERIALDEVICE* GetStandardMidiInputPort(short unit) {
    ONE_MIDI_IO* d = Unit(unit);
    return d ? &d->inputPort : nullptr;
}

// A channel outside 0 to 16 is ignored and both ports keep their old one.
void SetStandardMidiChannel(short unit, int16_t channel) {
    ONE_MIDI_IO* d = Unit(unit);
    if (d == nullptr || channel < 0 || channel > 16) return;
    d->outputPort.MidiChannel = channel;
    d->inputPort.MidiChannel = channel;
}

int16_t GetStandardMidiControllerValue(short unit, int16_t controller) {
    ONE_MIDI_IO* d = Unit(unit);
    return d != nullptr && controller >= 0 && controller < 128 ? d->controllerValue[static_cast<size_t>(controller)].load() : 0;
}
int16_t GetStandardMidiProgram(short unit) {
    ONE_MIDI_IO* d = Unit(unit);
    return d ? d->program.load() : 0;
}
int16_t GetStandardMidiPitch(short unit) {
    ONE_MIDI_IO* d = Unit(unit);
    // An absent unit reads as the centre, because 0 would mean a full downward bend.
    return d ? d->pitch.load() : 8192;
}

// Works on a copy of the last command. Kinds without a case, such as poly pressure, give an empty
// text.
std::string StandardMidiLastMessageText(short unit) {
    ONE_MIDI_IO* d = Unit(unit);
    if (d == nullptr) return {};
    const MIDICOMMAND c = d->lastCommand;
    char text[64] = "";
    switch (c.kind) {
        case kMidiNoteOn: std::snprintf(text, sizeof text, "Note On  Ch%d %d %d ", c.channel + 1, c.data1, c.data2); break;
        case kMidiNoteOff: std::snprintf(text, sizeof text, "Note Off Ch%d %d %d ", c.channel + 1, c.data1, c.data2); break;
        case kMidiControlChange: std::snprintf(text, sizeof text, "Cont  Ch%d %d %d ", c.channel + 1, c.data1, c.data2); break;
        case kMidiProgramChange: std::snprintf(text, sizeof text, "PC Ch%d %d ", c.channel + 1, c.data1); break;
        case kMidiPitchBend: std::snprintf(text, sizeof text, "Pitch Ch%d %d ", c.channel + 1, c.data1 - 8192); break;
        default: break;
    }
    return text;
}

bool MakeStandardMidiKeyCue(short unit, int16_t key, bool down, THE_SEQ_CUE* out) {
    ONE_MIDI_IO* d = Unit(unit);
    if (d == nullptr || out == nullptr) return false;
    // The octave shifts the key by 12 notes: key 0 at octave 5 is note 60. At octave 10 the
    // highest key that fits is 7, giving 127; key 8 would be 128 and is refused.
    const int note = key + d->octave * 12;
    if (key < 0 || note > 127) return false;
    *out = THE_SEQ_CUE{};
    out->DeviceType = kStandardMidiDevice;
    out->DeviceID = unit;
    out->Command = down ? kMidiCueNoteOn : kMidiCueNoteOff;
    out->Data1 = static_cast<int16_t>(note);
    // A panel key has no velocity of its own, so press and release both use the middle value 64.
    out->Data2 = 64;
    return true;
}

void SetStandardMidiOctave(short unit, int16_t octave) {
    if (ONE_MIDI_IO* d = Unit(unit); d != nullptr && octave >= 0 && octave <= 10) d->octave = octave;
}

int16_t GetStandardMidiOctave(short unit) {
    ONE_MIDI_IO* d = Unit(unit);
    return d ? d->octave : 0;
}

int16_t GetStandardMidiKnobController(short unit, int knob) {
    ONE_MIDI_IO* d = Unit(unit);
    return d != nullptr && knob >= 0 && knob < kKnobs ? d->knobController[static_cast<size_t>(knob)] : 0;
}

void SetStandardMidiKnobController(short unit, int knob, int16_t controller) {
    ONE_MIDI_IO* d = Unit(unit);
    if (d != nullptr && knob >= 0 && knob < kKnobs && controller >= 0 && controller <= 127)
        d->knobController[static_cast<size_t>(knob)] = controller;
}

short GetNumStandardMidi() { return numMidi.load(); }

// With no instances configured nothing is registered and numMidi stays as it was. Otherwise the
// order matters: port types first, then the count that makes the units reachable, then the device
// record, and the panels last.
void InitStandardMidi() {
    const short n = ControlPanelInstanceCount(kStandardMidiPanelKind, kMaxStandardMidi);
    if (n == 0) return;
    for (short unit = 0; unit < n; ++unit) {
        ONE_MIDI_IO& d = TheMidi[static_cast<size_t>(unit)];
        d.inputPort.DeviceType = 3;
        d.outputPort.DeviceType = 4;
    }
    numMidi.store(n);
    CONTROL_DEVICE record{};
    record.ControlOut = StandardMidiOut;
    record.CommandString = StandardMidiCommandString;
    record.DeviceString = StandardMidiDeviceString;
    record.EditType = StandardMidiEditType;
    record.InputProcess = StandardMidiInput;
    record.NewInputParse = MidiNewInputParse;
    record.DeviceMessages = MidiMessages;
    record.window = MidiPanelRowWindow(kStandardMidiPanelDialog);  // its rows in the devices window
    record.commandCount = 11;
    RegisterDeviceWithUnits(kStandardMidiDevice, &record, n);
    OpenStandardMidiPanels(n);
}

short MakeStandardMidiWindow() {
    return RegisterControlPanel(kStandardMidiPanelKind, kMaxStandardMidi,
                                "Midi Out Notes/Controllers# #Midi#For sending generic Note On Note off program "
                                "changes etc from Brix",
                                InitStandardMidi);
}

// Clears all the slots, not just the active ones, so nothing carries over when a later test asks
// for more instances. The port types set by InitStandardMidi are cleared too, and the count is
// held within 0 to kMaxStandardMidi.
void ResetStandardMidiForTests(short count) {
    for (ONE_MIDI_IO& d : TheMidi) {
        d.octave = 0;
        d.program.store(0);
        d.pitch.store(8192);
        d.knobController.fill(0);
        for (auto& v : d.controllerValue) v.store(0);
        d.lastCommand = MIDICOMMAND{};
        d.outputPort = SERIALDEVICE{};
        d.inputPort = SERIALDEVICE{};
    }
    numMidi.store(count < 0 ? 0 : (count > kMaxStandardMidi ? kMaxStandardMidi : count));
}

}  // namespace orv
