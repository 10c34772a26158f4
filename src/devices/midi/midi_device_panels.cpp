// The panels of the MSC output, MSC trigger, MIDI notes and controllers, MIDI time code reader
// and SMPTE audio reader devices: what each item of a panel shows and what a click on it does.
// The choices go through the devices' own setters; the port pop-up is the device framework's.
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/util.h"
#include "devices/framework/device_table.h"
#include "devices/framework/port_menus.h"
#include "devices/framework/ports.h"
#include "devices/midi/midi_cue_rows.h"
#include "devices/midi/midi_panels.h"
#include "devices/midi/midi_trigger.h"
#include "devices/midi/mmc_device.h"
#include "devices/midi/msc_device.h"
#include "devices/midi/msc_messages.h"
#include "devices/midi/msc_trigger.h"
#include "devices/midi/mtc_reader.h"
#include "devices/midi/mtc_writer.h"
#include "devices/midi/smpte_reader.h"
#include "devices/midi/standard_midi.h"
#include "liveinput/sound_device.h"
#include "platform/toolbox/toolbox.h"
#include "sequencer/cueline.h"
#include "sequencer/hotkeys_window.h"
#include "sequencer/queues.h"
#include "sequencer/track.h"
#include "sequencer/tracklist.h"
#include "shell/fonts.h"
#include "shell/window/Alerts.h"
#include "shell/window/DialogFilters.h"
#include "shell/window/DialogItems.h"
#include "shell/window/Faders.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/TimecodeEditors.h"

namespace orv {

namespace {

constexpr uint32_t kBackground = 0xFF262A30;
constexpr uint32_t kText = 0xFFFFFFFF;
constexpr uint32_t kBoxFill = 0xFF3A4048;
constexpr uint32_t kBoxFrame = 0xFF7A8490;
constexpr uint32_t kFoundFill = 0xFF2E7D32;
constexpr uint32_t kOffsetText = 0xFFFFD54F;
constexpr uint32_t kLedOn = 0xFF4CFF4C;
constexpr uint32_t kLedOff = 0xFF1E3A1E;
constexpr short kFont = 31;

// The instance goes unused because the panels share one background colour; the parameter is there
// to fit the draw callbacks in the panel tables.
void Background(short, Rect r) { EraseCRect(&r, 0, kBackground); }

void Box(Rect r, const std::string& text, uint32_t fill = kBoxFill, uint32_t colour = kText) {
    DrawGenCGTextBox(0x1, text.c_str(), kFont, &r, colour, fill, kBoxFrame);
}

// Erases the whole item first, then fills a square at its top left whose side is the shorter
// dimension less 2. An item of 20 by 14 pixels gets a square of 12 by 12.
void Led(Rect r, bool on) {
    EraseCRect(&r, 0, kBackground);
    Rect dot = r;
    const short side = static_cast<short>(std::min(r.Width(), r.Height()) - 2);
    dot.right = static_cast<short>(dot.left + side);
    dot.bottom = static_cast<short>(dot.top + side);
    EraseCRect(&dot, 0, on ? kLedOn : kLedOff);
}

// The format must consume exactly one int. Output longer than 31 characters is cut, since snprintf
// keeps room for the terminator.
std::string Number(int value, const char* format = "%d") {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Both ends are included, and an empty list results when from is above to. PopUpMidiChoice counts
// items from 1, so with from = 0 the callers add 1 to the current value to mark it and subtract 1
// from the answer: value 5 is item 6.
std::vector<std::string> Range(int from, int to, const char* format) {
    std::vector<std::string> items;
    for (int i = from; i <= to; ++i) items.push_back(Number(i, format));
    return items;
}

std::string PortText(const SERIALDEVICE* port) { return port ? SerialDeviceTextString(port) : std::string(); }

// The port button of a binding pair: the chooser edits the output binding and copies its port
// into the input binding.
void ChoosePort(SERIALDEVICE* input, SERIALDEVICE* output, Rect r) {
    // Both bindings are needed, as the chooser works on the pair. If either is missing, the click
    // does nothing.
    if (input == nullptr || output == nullptr) return;
    // The types are stamped on the pair before the chooser opens, so it sees one input and one
    // output binding whatever the two held before.
    input->DeviceType = 3;
    output->DeviceType = 4;
    ChooseSerialInputOutputpDevice(1, input, output, &r);
}

// The cue lists, as the link pop-ups show them; answers the chosen list's number text.
bool ChooseCueList(Rect r, std::string* number) {
    // Two lists grow in step: items holds the padded text for the menu, numbers the bare number at
    // the same index. Without a track list both stay empty.
    std::vector<std::string> items, numbers;
    if (LINKEDLIST* tracks = GetTheTrackList()) {
        for (LISTNODE* n = tracks->head; n != nullptr; n = n->next) {
            TRACK_DEF* t = NodeTrack(n);
            // A node without a track is left out of both lists, which keeps their indices matched.
            if (t == nullptr) continue;
            char text[80];
            // A long name is cut to fit the buffer. The placeholder texts go only to the menu; a
            // list without a number is answered as an empty string.
            std::snprintf(text, sizeof text, "%-10s %-30s", t->Number ? t->Number : "No Seq no",
                          t->Name ? t->Name : "No name");
            items.push_back(text);
            numbers.push_back(t->Number ? t->Number : "");
        }
    }
    const short chosen = PopUpMidiChoice(items, 0, r);
    // Answers below 1 mean that nothing was chosen. Item 3 gives numbers[2]. On false, the
    // caller's string is left as it was.
    if (chosen < 1 || chosen > static_cast<short>(numbers.size())) return false;
    *number = numbers[static_cast<size_t>(chosen - 1)];
    return true;
}

// Edits a copy of the four fields and compares it with the values from before, rather than relying
// on an answer from the editor. Only a real change is written back and reported, so callers skip
// their setter when the time stayed the same.
bool EditTime(ENCODED_SMPTE_FRAME* time, Rect r) {
    SMPTE_FIELDS f{time->hours, time->mins, time->secs, time->frames};
    const SMPTE_FIELDS before = f;
    NewEditSMPTENumber(&f, 0, 0, &r);
    if (f.hours == before.hours && f.mins == before.mins && f.secs == before.secs && f.frames == before.frames)
        return false;
    *time = ENCODED_SMPTE_FRAME{f.hours, f.mins, f.secs, f.frames};
    return true;
}

// Lit states as last drawn, per kind, instance and light.
struct Lights {
    // The instance number and the light are used directly as indices, so they must stay within 0
    // to 19 and 0 to 1. Everything starts as unlit, so a port that is active at the first check
    // counts as a change.
    std::array<std::array<bool, 2>, 20> shown{};
    bool Changed(short unit, int light, const SERIALDEVICE* port) {
        // A missing port counts as unlit, which lets a light go out if its port disappears.
        const bool lit = port != nullptr && IspDeviceActive(port) != 0;
        // Called for its effect only, after the activity has been read; its answer is dropped.
        // Whether to redraw depends on the comparison with the stored state below. The cast is
        // needed because the function takes a non-const pointer.
        if (port != nullptr) IspDeviceMonoChanged(const_cast<SERIALDEVICE*>(port));
        bool& was = shown[static_cast<size_t>(unit)][static_cast<size_t>(light)];
        if (was == lit) return false;
        was = lit;
        return true;
    }
};

// ---- MSC output --------------------------------------------------------------------------------

extern const MidiPanelKind kMSCPanel;
Lights gMSCLights;

// The position in this array ties a command to a button: items 8 to 18 use indices 0 to 10, so
// item 10 sends kMSCTimedGo. Reordering the entries changes what the buttons send.
const short kMSCButtonCommands[] = {kMSCGo,   kMSCGoOff, kMSCTimedGo, kMSCLoad,    kMSCStop,   kMSCResume,
                                    kMSCSet,  kMSCFire,  kMSCAllOff,  kMSCRestore, kMSCReset};

void MSCName(short unit, Rect r) {
    const ONE_MSC_DEVICE* d = GetMSCDevice(unit);
    Box(r, d && d->name[0] ? d->name : "no name");
}
void MSCNameClick(short unit, Rect r, EventRecord*) {
    ONE_MSC_DEVICE* d = GetMSCDevice(unit);
    if (d == nullptr) return;
    // The editor gets the address of a private copy, so the device's name changes only through
    // SetMSCDeviceName: from the callback handed to the editor, or below when the editor answers
    // non-zero with a name. The copy is released on both outcomes.
    char* name = mystrdupNONULL(d->name);
    if (EditNameWithUndo(&name, "Name", 0, &r, [unit](const char* text) { SetMSCDeviceName(unit, text); }) != 0 &&
        name != nullptr)
        SetMSCDeviceName(unit, name);
    freeNULLCheck(&name);
}
void MSCID(short unit, Rect r) {
    const ONE_MSC_DEVICE* d = GetMSCDevice(unit);
    Box(r, Number(d ? d->deviceID : 0, "%3d"));
}
void MSCIDClick(short unit, Rect r, EventRecord*) {
    const ONE_MSC_DEVICE* d = GetMSCDevice(unit);
    if (d == nullptr) return;
    // IDs start at 0 and menu items at 1, so device ID 5 marks item 6, and picking item 1 asks for
    // ID 0.
    const short item = PopUpMidiChoice(Range(0, 127, " %d"), static_cast<short>(d->deviceID + 1), r);
    if (item < 1) return;
    // Renumbering asks whether the cue lists' MSC cues follow the instance.
    AskAndRenumberMSCDevice(unit, static_cast<short>(item - 1));
}
void MSCPort(short unit, Rect r) {
    const ONE_MSC_DEVICE* d = GetMSCDevice(unit);
    Box(r, d ? PortText(&d->outputPort) : "");
}
void MSCPortClick(short unit, Rect r, EventRecord*) {
    if (ONE_MSC_DEVICE* d = GetMSCDevice(unit)) ChoosePort(&d->inputPort, &d->outputPort, r);
}
void MSCInLight(short unit, Rect r) {
    const ONE_MSC_DEVICE* d = GetMSCDevice(unit);
    // Drawn from the port's state at this moment, not from gMSCLights. That table only decides
    // when MSCUpdate asks for a redraw.
    Led(r, d && IspDeviceActive(&d->inputPort));
}
void MSCOutLight(short unit, Rect r) {
    const ONE_MSC_DEVICE* d = GetMSCDevice(unit);
    Led(r, d && IspDeviceActive(&d->outputPort));
}
void MSCFormat(short unit, Rect r) {
    const ONE_MSC_DEVICE* d = GetMSCDevice(unit);
    // Without a device the text is that of format 127, the all-types format of MIDI Show Control.
    Box(r, GetCommandFormatString(d ? d->commandFormat : 127));
}
// The format menu: the formats at their menu items, dividers between the groups.
std::vector<std::string> FormatMenuItems() {
    // Each of the 63 places starts as a divider, and the formats then overwrite the places they
    // name. Places that no format claims stay dividers, so the item numbers in the format table
    // match the menu.
    std::vector<std::string> items(63, "-");
    // Menu places count from 1 and the vector from 0, so a format at item 1 goes to index 0. The
    // range check keeps other values from writing outside the vector.
    for (const MSC_COMMAND_FORMAT& f : MSCLightingCommandFormats)
        if (f.menuItem >= 1 && f.menuItem <= 63) items[static_cast<size_t>(f.menuItem - 1)] = f.name;
    return items;
}
void MSCFormatClick(short unit, Rect r, EventRecord*) {
    const ONE_MSC_DEVICE* d = GetMSCDevice(unit);
    if (d == nullptr) return;
    // LookupMenuId turns the stored format into its menu item for the mark. The chosen item is
    // passed on as a menu number, not as a format value.
    const short item = PopUpMidiChoice(FormatMenuItems(), LookupMenuId(d->commandFormat), r);
    if (item > 0) ChooseMSCCommandFormat(unit, item);
}
void MSCButton(short item, Rect r) {
    // Only items 8 to 18 may come here, as the subtraction gives the index into the command array.
    const short command = kMSCButtonCommands[item - 8];
    Box(r, MSCCommandName(command) ? MSCCommandName(command) : "");
}
// The callbacks receive only the instance and the rectangle, so the item number is a template
// argument and each button gets a function of its own.
template <short Item>
void MSCButtonDraw(short, Rect r) { MSCButton(Item, r); }
// A click sends the button's cue; dragged out of the button it becomes a cue for a cue list.
template <short Item>
void MSCButtonClick(short unit, Rect r, EventRecord*) {
    const short command = kMSCButtonCommands[Item - 8];
    // The press is followed to its end before anything is sent. A drag out of the button therefore
    // only makes a cue, and the command itself does not go out.
    if (FollowPanePress(r, false) == PanePress::DraggedOut) {
        DragCueOutOfPanel(MakeMSCPanelCue(unit, command), r);
        return;
    }
    PressMSCButton(unit, command);
}
// Instances are counted from 0 in the code and from 1 on the panel.
void MSCNumber(short unit, Rect r) { Box(r, Number(unit + 1)); }

void MSCUpdate(short unit) {
    const ONE_MSC_DEVICE* d = GetMSCDevice(unit);
    if (d == nullptr) return;
    // Changed both compares and stores the new state, so it is called once per light in each
    // update. A second call in the same pass would find no difference and lose the redraw.
    if (gMSCLights.Changed(unit, 0, &d->inputPort)) RedrawMidiPanelItem(&kMSCPanel, unit, 5);
    if (gMSCLights.Changed(unit, 1, &d->outputPort)) RedrawMidiPanelItem(&kMSCPanel, unit, 6);
}

const MidiPanelKind kMSCPanel{
    kMSCPanelDialog,
    "MSC %d",
    {{21, Background, nullptr},
     {1, MSCNumber, nullptr},
     {2, MSCName, MSCNameClick},
     {3, MSCID, MSCIDClick},
     {4, MSCPort, MSCPortClick},
     {5, MSCInLight, nullptr},
     {6, MSCOutLight, nullptr},
     {7, MSCFormat, MSCFormatClick},
     {8, MSCButtonDraw<8>, MSCButtonClick<8>},
     {9, MSCButtonDraw<9>, MSCButtonClick<9>},
     {10, MSCButtonDraw<10>, MSCButtonClick<10>},
     {11, MSCButtonDraw<11>, MSCButtonClick<11>},
     {12, MSCButtonDraw<12>, MSCButtonClick<12>},
     {13, MSCButtonDraw<13>, MSCButtonClick<13>},
     {14, MSCButtonDraw<14>, MSCButtonClick<14>},
     {15, MSCButtonDraw<15>, MSCButtonClick<15>},
     {16, MSCButtonDraw<16>, MSCButtonClick<16>},
     {17, MSCButtonDraw<17>, MSCButtonClick<17>},
     {18, MSCButtonDraw<18>, MSCButtonClick<18>}},
    MSCUpdate};

// ---- MSC trigger -------------------------------------------------------------------------------

extern const MidiPanelKind kTriggerPanel;
Lights gTriggerLights;

void TriggerLink(short unit, Rect r) { Box(r, MSCTriggerLinkText(unit)); }
void TriggerLinkClick(short unit, Rect r, EventRecord*) {
    if (unit == 0) return;  // instance 0 always runs presets
    std::string number;
    // The list is stored by its number text, not by its place in the menu. Nothing is set when the
    // menu is closed without a choice.
    if (ChooseCueList(r, &number)) SetMSCTriggerLink(unit, number.c_str());
}
void TriggerLast(short unit, Rect r) {
    MSC_TRIGGER_INFO info;
    GetLasMSCInputTriggerInfo(static_cast<unsigned>(unit), &info);
    // At most the first 50 characters of the cue text are shown, on green when the info marks the
    // cue as found.
    Box(r, info.cue.substr(0, 50), info.found ? kFoundFill : kBoxFill);
}
void TriggerNumber(short unit, Rect r) { Box(r, Number(unit + 1)); }
void TriggerID(short unit, Rect r) { Box(r, Number(GetMSCTriggerDeviceID(unit), "%3d")); }
void TriggerIDClick(short unit, Rect r, EventRecord*) {
    // The menu runs from ID 0, so the current ID plus 1 is the marked item and the chosen item
    // less 1 is the new ID.
    const short item = PopUpMidiChoice(Range(0, 127, " %d"), static_cast<short>(GetMSCTriggerDeviceID(unit) + 1), r);
    if (item > 0) SetMSCTriggerDeviceID(unit, static_cast<int16_t>(item - 1));
}
void TriggerLight(short unit, Rect r) { Led(r, IspDeviceActive(GetMSCTriggerInputPort(unit)) != 0); }
void TriggerPort(short unit, Rect r) { Box(r, PortText(GetMSCTriggerOutputPort(unit))); }
void TriggerPortClick(short unit, Rect r, EventRecord*) {
    SERIALDEVICE* out = GetMSCTriggerOutputPort(unit);
    // The flag must be on the output binding before ChoosePort runs, since that is the binding the
    // chooser edits. With no binding the flag is skipped, and ChoosePort then returns without
    // opening anything.
    if (out != nullptr) out->flags |= kBindingIsInput;
    ChoosePort(GetMSCTriggerInputPort(unit), out, r);
}
void TriggerUpdate(short unit) {
    // The trigger itself reports whether its last input changed, so no copy of the shown text is
    // kept here as the notes panel does.
    if (TakeMSCTriggerChanged(unit)) RedrawMidiPanelItem(&kTriggerPanel, unit, 2);
    if (gTriggerLights.Changed(unit, 0, GetMSCTriggerInputPort(unit))) RedrawMidiPanelItem(&kTriggerPanel, unit, 5);
}

const MidiPanelKind kTriggerPanel{kMSCTriggerPanelDialog,
                                  "MSC Trigger %d",
                                  {{7, Background, nullptr},
                                   {1, TriggerLink, TriggerLinkClick},
                                   {2, TriggerLast, nullptr},
                                   {3, TriggerNumber, nullptr},
                                   {4, TriggerID, TriggerIDClick},
                                   {5, TriggerLight, nullptr},
                                   {6, TriggerPort, TriggerPortClick}},
                                  TriggerUpdate};

// ---- MIDI notes and controllers ----------------------------------------------------------------

extern const MidiPanelKind kNotesPanel;
Lights gNotesLights;
// What the notes panel last showed, one record per instance, compared in NotesUpdate. A pitch of
// -1 lies outside the 14-bit range, so the first update draws the pitch. The knobs start at 0, so
// at first only knobs with another value are redrawn.
struct NotesShown {
    std::array<int16_t, 10> knobs{};
    int16_t pitch = -1;
    std::string last;
};
std::array<NotesShown, kMaxStandardMidi> gNotesShown;

// Takes the cue by value so that a temporary from NotesCue can be passed straight in, while
// ControlPanelButtonPress gets the address it needs.
void Fire(THE_SEQ_CUE cue) { ControlPanelButtonPress(&cue); }
THE_SEQ_CUE NotesCue(short unit, int16_t command, int16_t data1, int16_t data2) {
    // Starting from an empty cue leaves the fields that are not set here at their initial values.
    // That is why a note cue built this way has no length.
    THE_SEQ_CUE cue{};
    cue.DeviceType = kStandardMidiDevice;
    cue.DeviceID = unit;
    cue.Command = command;
    cue.Data1 = data1;
    cue.Data2 = data2;
    return cue;
}

void NotesPort(short unit, Rect r) { Box(r, PortText(GetStandardMidiOutputPort(unit))); }
void NotesPortClick(short unit, Rect r, EventRecord*) {
    ChoosePort(GetStandardMidiInputPort(unit), GetStandardMidiOutputPort(unit), r);
}
void NotesChannel(short unit, Rect r) {
    const SERIALDEVICE* p = GetStandardMidiOutputPort(unit);
    Box(r, p ? SerialChannelTextString(p) : "");
}
void NotesChannelClick(short unit, Rect r, EventRecord*) {
    const SERIALDEVICE* p = GetStandardMidiOutputPort(unit);
    if (p == nullptr) return;
    // Channels are stored from 0, so channel value 9 marks item 10 and item 1 stores 0.
    const short item = PopUpMidiChoice(BuildChannelMenu(), static_cast<short>(p->MidiChannel + 1), r);
    if (item > 0) SetStandardMidiChannel(unit, static_cast<int16_t>(item - 1));
}
void NotesOctave(short unit, Rect r) { Box(r, Number(GetStandardMidiOctave(unit))); }
void NotesOctaveClick(short unit, Rect r, EventRecord*) {
    // Eleven choices, octaves 0 to 10; the item number is one more than the octave.
    const short item = PopUpMidiChoice(Range(0, 10, "%d"), static_cast<short>(GetStandardMidiOctave(unit) + 1), r);
    if (item > 0) SetStandardMidiOctave(unit, static_cast<int16_t>(item - 1));
}
template <short Item>
void NotesKey(short unit, Rect r) {
    // Item 3 is the first key of the octave, so the index is the number of semitones above it.
    // Indices 1, 3, 6, 8 and 10 are the black keys; item 4, for instance, has index 1.
    static constexpr bool kBlack[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
    const bool black = kBlack[Item - 3];
    THE_SEQ_CUE probe{};
    // The cue is built only to learn whether this key has a note in the current octave, and it is
    // not fired. A key without one is drawn grey.
    const bool playable = MakeStandardMidiKeyCue(unit, Item - 3, true, &probe);
    Box(r, "", playable ? (black ? 0xFF101010 : 0xFFF0F0F0) : 0xFF606060);
}
// Mouse down plays the note on, the release its note off. Dragged off the key, the note stops
// and a note cue of zero length goes with the drag.
template <short Item>
void NotesKeyClick(short unit, Rect r, EventRecord*) {
    THE_SEQ_CUE cue{};
    // A key without a note does nothing, so no note off goes out without its note on.
    if (!MakeStandardMidiKeyCue(unit, Item - 3, true, &cue)) return;
    // Made before the press is followed, because cue is filled again for the note off and its data
    // may then differ.
    const THE_SEQ_CUE note = NotesCue(unit, kMidiCueNote, cue.Data1, cue.Data2);
    Fire(cue);
    // The note sounds while FollowPanePress holds on to the mouse. The note off is fired before
    // the drag begins, so the note does not keep sounding during the drag.
    const bool out = FollowPanePress(r, false) == PanePress::DraggedOut;
    if (MakeStandardMidiKeyCue(unit, Item - 3, false, &cue)) Fire(cue);
    if (out) DragCueOutOfPanel(note, r);
}
void NotesNumber(short unit, Rect r) { Box(r, Number(unit + 1)); }
void NotesInLight(short unit, Rect r) { Led(r, IspDeviceActive(GetStandardMidiInputPort(unit)) != 0); }
void NotesOutLight(short unit, Rect r) { Led(r, IspDeviceActive(GetStandardMidiOutputPort(unit)) != 0); }
void NotesProgram(short unit, Rect r) { Box(r, Number(GetStandardMidiProgram(unit))); }
void NotesProgramClick(short unit, Rect r, EventRecord*) {
    // The press has to be followed first, as a drag carries the current program out as a cue and
    // only a plain click opens the menu.
    if (FollowPanePress(r, false) == PanePress::DraggedOut) {
        DragCueOutOfPanel(NotesCue(unit, kMidiCueProgram, GetStandardMidiProgram(unit), 0), r);
        return;
    }
    const short item = PopUpMidiChoice(Range(0, 127, "%d"), static_cast<short>(GetStandardMidiProgram(unit) + 1), r);
    // The choice is fired as a cue like a button press instead of being written to a setter. The
    // item shows whatever GetStandardMidiProgram answers afterwards.
    if (item > 0) Fire(NotesCue(unit, kMidiCueProgram, static_cast<int16_t>(item - 1), 0));
}
// Shown as a distance from the centre of MIDI pitch bend, 8192: a stored 0 reads -8192, 8192 reads
// 0 and 16383 reads 8191.
void NotesPitch(short unit, Rect r) { Box(r, Number(GetStandardMidiPitch(unit) - 8192)); }

// The drag faders fire their cue as the value moves.
struct FaderCue {
    short unit;
    int16_t controller;  // -1: the pitch fader
};
// NotesFader gets only the fader and a message, so the click handlers leave the instance and
// controller here before they open it. One record is enough for one open fader at a time.
FaderCue gFaderCue{};
// The fader works on this value through its address, which is why it is not a local of the click
// handlers.
int gFaderValue = 0;
intptr_t NotesFader(ONE_MOVINGFADER* fader, short message) {
    // Only message 1 fires a cue; other messages are answered with 0 and have no effect.
    if (message != 1 || fader == nullptr) return 0;
    // The pitch fader runs from 0 to 255 and each step is worth 64: 128 gives the centre 8192, and
    // 255 gives 16320. A controller value is sent as it is, since its fader already runs from 0 to
    // 127.
    if (gFaderCue.controller < 0)
        Fire(NotesCue(gFaderCue.unit, kMidiCuePitch, static_cast<int16_t>(fader->value * 64), 0));
    else
        Fire(NotesCue(gFaderCue.unit, kMidiCueControl, gFaderCue.controller, static_cast<int16_t>(fader->value)));
    return 0;
}
// Up or down opens the fader; sideways out of the pane drags the current value out as a cue.
void NotesPitchClick(short unit, Rect r, EventRecord*) {
    if (FollowPanePress(r, true) == PanePress::DraggedOut) {
        DragCueOutOfPanel(NotesCue(unit, kMidiCuePitch, GetStandardMidiPitch(unit), 0), r);
        return;
    }
    // Must be set before the fader opens, as NotesFader reads it to build its first cue. The fader
    // starts at 128, the middle, whatever the pitch is now.
    gFaderCue = {unit, -1};
    gFaderValue = 128;
    NewEditMovingFader(0, &r, &gFaderValue, 0, 255, NotesFader, nullptr);
}
template <short Item>
void NotesKnob(short unit, Rect r) {
    // Items 21 to 30 are knobs 0 to 9. The knob gives a controller number, and the number gives
    // the value, so two knobs on the same controller show the same position.
    const int16_t value = GetStandardMidiControllerValue(unit, GetStandardMidiKnobController(unit, Item - 21));
    EraseCRect(&r, 0, kBackground);
    Rect face = r;
    FrameColourRect(&face, 1, kBoxFrame);
    // The pointer: from 11 pixels in, 8 pixels long, value 0 down left, 127 down right.
    const double a = value * 4.71 / 127 - 2.355;
    const short h = static_cast<short>(r.left + 11), v = static_cast<short>(r.top + 11);
    // The cosine is negated because v grows downwards on the screen. Truncation towards zero keeps
    // the left and right ends symmetrical.
    DrawStraightLine2(h, v, static_cast<short>(h + std::trunc(8 * std::sin(a))), static_cast<short>(v + std::trunc(-8 * std::cos(a))),
                      kText);
}
template <short Item>
void NotesKnobClick(short unit, Rect r, EventRecord*) {
    // Read once before the press is followed, so the dragged cue, the fader's start value and the
    // cues fired by the fader all use the same controller.
    const int16_t controller = GetStandardMidiKnobController(unit, Item - 21);
    if (FollowPanePress(r, true) == PanePress::DraggedOut) {
        DragCueOutOfPanel(NotesCue(unit, kMidiCueControl, controller, GetStandardMidiControllerValue(unit, controller)), r);
        return;
    }
    gFaderCue = {unit, controller};
    gFaderValue = GetStandardMidiControllerValue(unit, controller);
    NewEditMovingFader(0, &r, &gFaderValue, 0, 127, NotesFader, nullptr);
}
template <short Item>
void NotesKnobNumber(short unit, Rect r) { Box(r, Number(GetStandardMidiKnobController(unit, Item - 31))); }
template <short Item>
void NotesKnobNumberClick(short unit, Rect r, EventRecord*) {
    // Controller numbers start at 0 and items at 1. After a new choice the knob follows another
    // controller, and NotesUpdate redraws it if that controller's value differs from the one
    // shown.
    const short item =
        PopUpMidiChoice(Range(0, 127, "%d"), static_cast<short>(GetStandardMidiKnobController(unit, Item - 31) + 1), r);
    if (item > 0) SetStandardMidiKnobController(unit, Item - 31, static_cast<int16_t>(item - 1));
}
void NotesLast(short unit, Rect r) { Box(r, StandardMidiLastMessageText(unit)); }

void NotesUpdate(short unit) {
    // The instance indexes gNotesShown, so it is checked before the reference is taken.
    if (unit < 0 || unit >= kMaxStandardMidi) return;
    NotesShown& s = gNotesShown[static_cast<size_t>(unit)];
    if (gNotesLights.Changed(unit, 0, GetStandardMidiInputPort(unit))) RedrawMidiPanelItem(&kNotesPanel, unit, 16);
    if (gNotesLights.Changed(unit, 1, GetStandardMidiOutputPort(unit))) RedrawMidiPanelItem(&kNotesPanel, unit, 17);
    // Each knob is compared by the value of the controller it follows now, so both a moved
    // controller and a reassigned knob lead to a redraw. Knob 3 is item 24.
    for (int k = 0; k < 10; ++k) {
        const int16_t value = GetStandardMidiControllerValue(unit, GetStandardMidiKnobController(unit, k));
        if (value == s.knobs[static_cast<size_t>(k)]) continue;
        s.knobs[static_cast<size_t>(k)] = value;
        RedrawMidiPanelItem(&kNotesPanel, unit, static_cast<short>(21 + k));
    }
    if (GetStandardMidiPitch(unit) != s.pitch) {
        s.pitch = GetStandardMidiPitch(unit);
        RedrawMidiPanelItem(&kNotesPanel, unit, 19);
    }
    // Only the text is compared, so a second message with the same text as the last causes no
    // redraw.
    if (std::string last = StandardMidiLastMessageText(unit); last != s.last) {
        s.last = last;
        RedrawMidiPanelItem(&kNotesPanel, unit, 41);
    }
}

// Writes the item number once and uses it for the entry and for both template arguments, so they
// cannot drift apart.
#define ORV_KEY(n) {n, NotesKey<n>, NotesKeyClick<n>}
// Each use makes two table entries. For 21 they are item 21, the knob, and item 31, its controller
// number; both work out to knob 0, as 21 - 21 and 31 - 31.
#define ORV_KNOB(n) {n, NotesKnob<n>, NotesKnobClick<n>}, {n + 10, NotesKnobNumber<n + 10>, NotesKnobNumberClick<n + 10>}
const MidiPanelKind kNotesPanel{kStandardMidiPanelDialog,
                                "Midi %d",
                                {{42, Background, nullptr},
                                 {1, NotesPort, NotesPortClick},
                                 {2, NotesOctave, NotesOctaveClick},
                                 ORV_KEY(3), ORV_KEY(4), ORV_KEY(5), ORV_KEY(6), ORV_KEY(7), ORV_KEY(8),
                                 ORV_KEY(9), ORV_KEY(10), ORV_KEY(11), ORV_KEY(12), ORV_KEY(13), ORV_KEY(14),
                                 {15, NotesNumber, nullptr},
                                 {16, NotesInLight, nullptr},
                                 {17, NotesOutLight, nullptr},
                                 {18, NotesProgram, NotesProgramClick},
                                 {19, NotesPitch, NotesPitchClick},
                                 {20, NotesChannel, NotesChannelClick},
                                 ORV_KNOB(21), ORV_KNOB(22), ORV_KNOB(23), ORV_KNOB(24), ORV_KNOB(25),
                                 ORV_KNOB(26), ORV_KNOB(27), ORV_KNOB(28), ORV_KNOB(29), ORV_KNOB(30),
                                 {41, NotesLast, nullptr}},
                                NotesUpdate};
#undef ORV_KEY
#undef ORV_KNOB

// ---- MIDI time code reader ---------------------------------------------------------------------

extern const MidiPanelKind kMTCPanel;
Lights gMTCLights;
struct MTCShown {
    std::string time, rate, lock, zero;
};
std::array<MTCShown, kMaxMTCReaders> gMTCShown;

// One flag of the reader as two opposite menu lines: the text for the bit being set and the text
// for it being clear.
struct MTCOption {
    const char* set;
    const char* clear;
    int32_t bit;
};
// The order here fixes the menu. The option at index k takes item 2k + 1 for setting its bit and
// item 2k + 2 for clearing it, and MTCOptionsClick relies on this when it reads the answer.
constexpr MTCOption kMTCOptions[] = {{"Slop Off", "Slop On", kMTCSlopOff},
                                     {"Enable MTC Play speed", "Disabled MTC Play speed", kMTCPlaySpeed},
                                     {"Speed clock for 60.02Hz video", "No MTC Speed up", kMTCSpeedUp6002},
                                     {"Disable MTC Looping outside Movie length",
                                      "Enable MTC Looping outside Movie length", kMTCNoLooping}};

void MTCNumber(short unit, Rect r) { Box(r, Number(unit + 1)); }
void MTCPort(short unit, Rect r) { Box(r, PortText(GetMTCOutputPort(unit))); }
void MTCPortClick(short unit, Rect r, EventRecord*) {
    ChoosePort(GetMTCInputPort(unit), GetMTCOutputPort(unit), r);
    // ChoosePort does not tell whether the port changed, so the preferences are saved after each
    // click.
    SaveDevicePreferencesNow(kMTCReaderDevice);
}
void MTCLight(short unit, Rect r) { Led(r, IspDeviceActive(GetMTCInputPort(unit)) != 0); }
void MTCTime(short unit, Rect r) {
    char time[40] = "", rate[8] = "", lock[8] = "";
    MTCPanelTexts(unit, time, rate, lock);
    // A plus sign in the time text marks an offset and turns the text yellow. The rate and lock
    // buffers are filled by the same call but are not used here.
    const bool offset = std::string(time).find('+') != std::string::npos;
    Box(r, time, kBoxFill, offset ? kOffsetText : kText);
}
void MTCTimeClick(short unit, Rect, EventRecord*) { ToggleMTCShowInputTime(unit); }
void MTCRate(short unit, Rect r) {
    char rate[8] = "";
    // Null is passed for the texts that are not wanted.
    MTCPanelTexts(unit, nullptr, rate, nullptr);
    Box(r, rate);
}
void MTCLock(short unit, Rect r) {
    char lock[8] = "";
    MTCPanelTexts(unit, nullptr, nullptr, lock);
    // The field turns green when the lock text begins with a capital L.
    Box(r, lock, lock[0] == 'L' ? kFoundFill : kBoxFill);
}
std::string ZeroText(const ENCODED_SMPTE_FRAME& t) {
    char text[40];
    // The precision pads each part to at least two digits, so 1, 2, 3, 4 becomes 01:02:03:04.
    std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d:%.2d", t.hours, t.mins, t.secs, t.frames);
    return text;
}
void MTCZero(short unit, Rect r) { Box(r, ZeroText(GetMTCZeroTime(unit))); }
// A click edits the zero time; dragged out it is a cue that sets the reader's zero time.
void MTCZeroClick(short unit, Rect r, EventRecord*) {
    // Read before the press is followed; both the dragged cue and the time editor start from this
    // value.
    ENCODED_SMPTE_FRAME zero = GetMTCZeroTime(unit);
    if (FollowPanePress(r, false) == PanePress::DraggedOut) {
        THE_SEQ_CUE cue{};
        cue.DeviceType = kMTCReaderDevice;
        cue.DeviceID = unit;
        cue.Command = 4;
        // The time travels in the cue's end field.
        cue.CueEnd = zero;
        DragCueOutOfPanel(cue, r);
        return;
    }
    // EditTime answers false for an unchanged time, and the reader's zero time is then left alone.
    if (EditTime(&zero, r)) SetMTCZeroTime(unit, zero);
}
void MTCOptions(short, Rect r) { Box(r, "Options..."); }
void MTCOptionsClick(short unit, Rect r, EventRecord*) {
    const int32_t flags = GetMTCLockFlags(unit);
    std::vector<std::string> items;
    for (const MTCOption& o : kMTCOptions) {
        // Each option adds two lines, and the check mark goes to the one in force. With the marks
        // in the texts, the menu is opened with 0 as its current item.
        items.push_back(std::string((flags & o.bit) ? "\xE2\x9C\x93 " : "") + o.set);
        items.push_back(std::string((flags & o.bit) ? "" : "\xE2\x9C\x93 ") + o.clear);
    }
    const short item = PopUpMidiChoice(items, 0, r);
    if (item < 1) return;
    // Items 5 and 6 both give index 2. The odd item sets the bit and the even one clears it, so
    // picking the line already in force leaves the flags as they were.
    const MTCOption& o = kMTCOptions[(item - 1) / 2];
    SetMTCLockFlags(unit, (item % 2) == 1 ? (flags | o.bit) : (flags & ~o.bit));
}
void MTCUpdate(short unit) {
    if (unit < 0 || unit >= kMaxMTCReaders) return;
    MTCShown& s = gMTCShown[static_cast<size_t>(unit)];
    char time[40] = "", rate[8] = "", lock[8] = "";
    // One call fetches the three texts, but each is compared by itself. While the time runs, only
    // item 4 is redrawn as long as the rate and lock stay the same.
    MTCPanelTexts(unit, time, rate, lock);
    if (s.time != time) {
        s.time = time;
        RedrawMidiPanelItem(&kMTCPanel, unit, 4);
    }
    if (s.rate != rate) {
        s.rate = rate;
        RedrawMidiPanelItem(&kMTCPanel, unit, 5);
    }
    if (s.lock != lock) {
        s.lock = lock;
        RedrawMidiPanelItem(&kMTCPanel, unit, 6);
    }
    // The zero time is compared as text, the same text that MTCZero draws.
    if (std::string zero = ZeroText(GetMTCZeroTime(unit)); s.zero != zero) {
        s.zero = zero;
        RedrawMidiPanelItem(&kMTCPanel, unit, 7);
    }
    if (gMTCLights.Changed(unit, 0, GetMTCInputPort(unit))) RedrawMidiPanelItem(&kMTCPanel, unit, 3);
}

const MidiPanelKind kMTCPanel{kMTCReaderPanelDialog,
                              "Midi Time Code %d",
                              {{9, Background, nullptr},
                               {1, MTCNumber, nullptr},
                               {2, MTCPort, MTCPortClick},
                               {3, MTCLight, nullptr},
                               {4, MTCTime, MTCTimeClick},
                               {5, MTCRate, nullptr},
                               {6, MTCLock, nullptr},
                               {7, MTCZero, MTCZeroClick},
                               {8, MTCOptions, MTCOptionsClick}},
                              MTCUpdate};

// ---- SMPTE audio reader ------------------------------------------------------------------------

extern const MidiPanelKind kSMPTEPanel;
// A single record and not one per instance, because the decoder's state is asked for by channel:
// index 0 is left and 1 is right. The instance number serves only for redraws and dragged cues.
struct SMPTEShown {
    bool soundOn = false, decodeOn = false;
    std::array<std::string, 2> time, zero, rate;
};
SMPTEShown gSMPTEShown;

bool SoundInputOn() { return GetIsOrvaneSoundInputOn(0) != 0; }

void SMPTESwitch(short, Rect r) { Box(r, GetIsSMPTEOn() ? "Decode On" : "Decode Off", GetIsSMPTEOn() ? kFoundFill : kBoxFill); }
// Nothing is redrawn here; SMPTEUpdate notices the new state and redraws the switch and both
// times.
void SMPTESwitchClick(short, Rect, EventRecord*) { SetSMPTEOnOff(!GetIsSMPTEOn()); }
template <int16_t C>
void SMPTETime(short, Rect r) {
    // The text depends on whether the sound input is on, so its state is read anew for each draw.
    // A plus sign marks an offset, as in the time code reader.
    const std::string text = SMPTEPanelTimeText(C, SoundInputOn());
    Box(r, std::string(C == 0 ? "L " : "R ") + text, kBoxFill,
        text.find('+') != std::string::npos ? kOffsetText : kText);
}
template <int16_t C>
void SMPTETimeClick(short, Rect, EventRecord*) { ToggleSMPTEShowInputTime(C); }
template <int16_t C>
void SMPTEZero(short, Rect r) { Box(r, SMPTEPanelZeroText(C)); }
template <int16_t C>
void SMPTEZeroClick(short unit, Rect r, EventRecord*) {
    ENCODED_SMPTE_FRAME zero = GetSMPTEZeroTime(C);
    if (FollowPanePress(r, false) == PanePress::DraggedOut) {
        THE_SEQ_CUE cue{};
        cue.DeviceType = kSMPTEReaderDevice;
        cue.DeviceID = unit;
        // The command picks the channel, 2 for left and 3 for right, since the instance number
        // does not tell the two apart.
        cue.Command = C == 0 ? 2 : 3;
        cue.CueEnd = zero;
        DragCueOutOfPanel(cue, r);
        return;
    }
    if (EditTime(&zero, r)) SetSMPTEPanelZeroTime(C, zero);
}
template <int16_t C>
void SMPTERate(short, Rect r) { Box(r, SMPTEPanelRateText(C)); }
void SMPTEOptions(short, Rect r) { Box(r, "Options..."); }
template <int16_t C>
void SMPTEOptionsClick(short, Rect r, EventRecord*) {
    std::vector<std::string> items;
    // An entry of "(-" is a divider in the option list and becomes "-" for the pop-up. Each entry
    // makes exactly one menu line, dividers included, so the chosen item can be passed on to
    // ApplySMPTEOption unchanged.
    for (const SMPTE_OPTION_ITEM& i : SMPTEOptionItems(C))
        items.push_back(std::string(i.marked ? "\xE2\x9C\x93 " : "") + (std::string(i.text) == "(-" ? "-" : i.text));
    const short item = PopUpMidiChoice(items, 0, r);
    if (item > 0) ApplySMPTEOption(C, item);
}
void SMPTEUpdate(short unit) {
    SMPTEShown& s = gSMPTEShown;
    const bool soundOn = SoundInputOn(), decodeOn = GetIsSMPTEOn();
    // Worked out before the new states are stored, since it compares them with the old ones. The
    // result is used again in the loop below.
    const bool switched = soundOn != s.soundOn || decodeOn != s.decodeOn;
    s.soundOn = soundOn;
    s.decodeOn = decodeOn;
    if (switched) RedrawMidiPanelItem(&kSMPTEPanel, unit, 1);
    for (int16_t c = 0; c < 2; ++c) {
        // The channels' items lie four apart: left uses 2, 3 and 4 for time, zero and rate, right
        // uses 6, 7 and 8. Items 5 and 9 are the option buttons, whose text is fixed.
        const short base = static_cast<short>(2 + c * 4);
        const size_t i = static_cast<size_t>(c);
        // A switch of sound input or decoding redraws the time even when its text stayed the same.
        if (std::string t = SMPTEPanelTimeText(c, soundOn); switched || t != s.time[i]) {
            s.time[i] = t;
            RedrawMidiPanelItem(&kSMPTEPanel, unit, base);
        }
        if (std::string z = SMPTEPanelZeroText(c); z != s.zero[i]) {
            s.zero[i] = z;
            RedrawMidiPanelItem(&kSMPTEPanel, unit, static_cast<short>(base + 1));
        }
        if (std::string r = SMPTEPanelRateText(c); r != s.rate[i]) {
            s.rate[i] = r;
            RedrawMidiPanelItem(&kSMPTEPanel, unit, static_cast<short>(base + 2));
        }
    }
}

const MidiPanelKind kSMPTEPanel{kSMPTEPanelDialog,
                                "SMPTE Reader",
                                {{10, Background, nullptr},
                                 {1, SMPTESwitch, SMPTESwitchClick},
                                 {2, SMPTETime<0>, SMPTETimeClick<0>},
                                 {3, SMPTEZero<0>, SMPTEZeroClick<0>},
                                 {4, SMPTERate<0>, nullptr},
                                 {5, SMPTEOptions, SMPTEOptionsClick<0>},
                                 {6, SMPTETime<1>, SMPTETimeClick<1>},
                                 {7, SMPTEZero<1>, SMPTEZeroClick<1>},
                                 {8, SMPTERate<1>, nullptr},
                                 {9, SMPTEOptions, SMPTEOptionsClick<1>}},
                                SMPTEUpdate};

}  // namespace

// Answers the mode used, 1 or 2, or 0. A 0 can mean that nothing was done, because the device is
// missing, the ID is the same or the dialog did not load, but also that the device was renumbered
// with mode 0.
int AskAndRenumberMSCDevice(short unit, short newID) {
    const ONE_MSC_DEVICE* d = GetMSCDevice(unit);
    if (d == nullptr || newID == d->deviceID) return 0;
    DialogPtr dialog = LOADDIALOG(kMSCRenumberDialog, nullptr, -1);
    if (dialog == nullptr) return 0;
    char question[200];
    // The text is built before the modal loop, so the device pointer is not used again once other
    // events can run.
    std::snprintf(question, sizeof question, "Change All existing Cues for MSC '%s' Device ID=%d, to DeviceID=%d",
                  d->name[0] ? d->name : "No name", d->deviceID, newID);
    platform::PortSaver keep;
    platform::SetCurrentPort(&dialog->GetPort());
    dialog->appModal = true;
    platform::SetItemText(dialog, 4, question);
    dialog->Show();
    dialog->Select();
    short item = 0;
    // The dialog stays open until one of items 1 to 3 is hit; other items only go round the loop
    // again.
    while (item < 1 || item > 3) {
        item = RunDialogModal(dialog, nullptr);
        // Quitting, or a window closed from elsewhere, would otherwise keep the loop waiting. Both
        // count as item 3.
        if (platform::QuitRequested() || !platform::WindowAlive(dialog)) {
            item = 3;
            break;
        }
    }
    // The loop may have ended because the window is already gone, and it must not be disposed of
    // twice.
    if (platform::WindowAlive(dialog)) platform::DisposeToolboxWindow(dialog);
    // Items 1 and 2 pass their own number as the mode, and item 3 passes 0. The device is
    // renumbered in each of the three cases; only the mode differs.
    const int mode = item == 1 ? 1 : (item == 2 ? 2 : 0);
    RenumberMSCDevice(unit, newID, mode);
    return mode;
}

namespace {

// The condition dialog's items and menus.
enum : short {
    // Item numbers in the dialog. Items 7 to 11 and 12 to 16 must stay unbroken runs, because
    // ShowCondition shows and hides each group by looping from its first item to its last.
    kCondMode = 1, kCondKind = 5, kCondChannel = 6, kCondCheck1 = 7, kCondMode1 = 8, kCondValue1a = 9,
    kCondAnd1 = 10, kCondValue1b = 11, kCondCheck2 = 12, kCondMode2 = 13, kCondValue2a = 14, kCondAnd2 = 15,
    kCondValue2b = 16, kCondOK = 22, kCondCancel = 23
};
// The position in each of these lists is the value stored in the slot, so entries cannot be
// reordered without changing the meaning of stored conditions.
const std::vector<std::string> kTriggerKindItems = {"None", "Note On", "Note Off", "Key Pressure", "Controller",
                                                    "Program Change"};
const std::vector<std::string> kCompareItems = {"Equal to", "At least", "At most", "Between"};
const std::vector<std::string> kTriggerModeItems = {"Every time", "Once", "Disabled"};
// Both title arrays are indexed by the trigger kind and need an entry for each of its six values.
// The empty second titles belong to kinds whose second group is hidden.
const char* const kCheck1Titles[] = {"None", "Note Number", "Note Number", "Key Pressure", "Controller Number", "Program no"};
const char* const kCheck2Titles[] = {"None", "Velocity", "Velocity", "", "Controller Value", ""};

// Hidden items move far to the right, out of the window (their controls with them).
void ShowConditionItem(DialogPtr d, short item, bool show) {
    platform::DialogItem* it = d->Item(item);
    if (it == nullptr) return;
    // The position itself tells whether an item is hidden, so no separate flag is kept. This needs
    // the visible items to lie left of 8192.
    const bool hidden = it->rect.left >= 8192;
    // An item already in the wanted state is left alone. Without this, hiding twice would move an
    // item at 100 to 16484 and then to 32868, more than a short can hold.
    if (hidden == !show) return;
    const short dh = show ? -16384 : 16384;
    it->rect.left = static_cast<short>(it->rect.left + dh);
    it->rect.right = static_cast<short>(it->rect.right + dh);
    // The control has its own rectangle and has to follow the item, or it would stay visible at
    // the old place.
    if (it->control != nullptr) {
        platform::MoveSizeControl(it->control, it->rect);
        it->control->visible = show;
    }
}

// A value outside the list gives an empty text instead of an access past the end.
std::string ItemText(const std::vector<std::string>& items, int16_t value) {
    return value >= 0 && value < static_cast<int16_t>(items.size()) ? items[static_cast<size_t>(value)] : "";
}

void ShowCondition(DialogPtr d, const MIDI_TRIGGER_SLOT& s) {
    // A kind outside 0 to 5 is shown as "None", which also keeps the index into the title arrays
    // in range.
    const int16_t kind = s.triggerKind >= 0 && s.triggerKind <= 5 ? s.triggerKind : 0;
    platform::SetItemText(d, kCondMode, ItemText(kTriggerModeItems, s.triggerMode));
    platform::SetItemText(d, kCondKind, ItemText(kTriggerKindItems, kind));
    // The channel is stored from 0 and shown from 1.
    platform::SetItemText(d, kCondChannel, Number(s.midiChannel + 1));
    platform::SetItemText(d, kCondCheck1, kCheck1Titles[kind]);
    platform::SetItemText(d, kCondCheck2, kCheck2Titles[kind]);
    SetControl(d, kCondCheck1, (s.triggerFlags & kTriggerCheckData1) != 0);
    SetControl(d, kCondCheck2, (s.triggerFlags & kTriggerCheckData2) != 0);
    platform::SetItemText(d, kCondMode1, ItemText(kCompareItems, s.byte2Mode));
    platform::SetItemText(d, kCondMode2, ItemText(kCompareItems, s.byte3Mode));
    platform::SetItemText(d, kCondValue1a, Number(s.byte2Value1));
    platform::SetItemText(d, kCondValue1b, Number(s.byte2Value2));
    platform::SetItemText(d, kCondValue2a, Number(s.byte3Value1));
    platform::SetItemText(d, kCondValue2b, Number(s.byte3Value2));
    // Kind 0 shows no checks; key pressure and program change have one data byte to check.
    const bool first = kind != kTriggerNone;
    const bool second = kind == kTriggerNoteOn || kind == kTriggerNoteOff || kind == kTriggerController;
    // The whole group is shown or hidden first, and single items are taken away afterwards. The
    // other way round, this loop would bring them back.
    for (short item = kCondCheck1; item <= kCondValue1b; ++item) ShowConditionItem(d, item, first);
    for (short item = kCondCheck2; item <= kCondValue2b; ++item) ShowConditionItem(d, item, second);
    // Mode 3 is "Between" and needs both values. The other comparisons hide the first value and
    // the word between them, so the value left on show is byte2Value2, not byte2Value1.
    if (first && s.byte2Mode != 3) {
        ShowConditionItem(d, kCondValue1a, false);
        ShowConditionItem(d, kCondAnd1, false);
    }
    if (second && s.byte3Mode != 3) {
        ShowConditionItem(d, kCondValue2a, false);
        ShowConditionItem(d, kCondAnd2, false);
    }
    // The whole dialog is redrawn because moved items leave their old places to be painted over.
    d->Invalidate(d->LocalBounds());
}

}  // namespace

short EditMidiTriggerCondition(short unit, int slot) {
    // Answers 1 when the dialog is closed with OK, and 0 for Cancel, quitting, a slot out of range
    // or a dialog that does not load. The answer tells only how the dialog was closed, since the
    // choices were stored as they were made.
    if (unit < 0 || unit >= GetNumMidiTriggers() || slot < 0 || slot >= kTriggerSlots) return 0;
    DialogPtr dialog = LOADDIALOG(kMidiTriggerConditionDialog, nullptr, -1);
    if (dialog == nullptr) return 0;
    platform::PortSaver keep;
    platform::SetCurrentPort(&dialog->GetPort());
    dialog->appModal = true;
    // A working copy: the menus change it, and the slot gets it back after each choice.
    MIDI_TRIGGER_SLOT s = GetMidiTriggerSlot(unit, slot);
    ShowCondition(dialog, s);
    dialog->Show();
    dialog->Select();
    short item = 0;
    while (item != kCondOK && item != kCondCancel) {
        item = RunDialogModal(dialog, nullptr);
        // Checked before the item is used, because the code below needs a living window.
        if (platform::QuitRequested() || !platform::WindowAlive(dialog)) {
            item = kCondCancel;
            break;
        }
        Rect r{};
        // The menu opens at the item that was clicked.
        GetItemRect(dialog, item, &r);
        // Works for fields whose stored value is the list position, counted from 0. Kind 4 marks
        // item 5, "Controller". Closing the menu without a choice leaves the field unchanged.
        auto pick = [&](const std::vector<std::string>& items, int16_t* field) {
            const short chosen = PopUpMidiChoice(items, static_cast<short>(*field + 1), r);
            if (chosen > 0) *field = static_cast<int16_t>(chosen - 1);
        };
        switch (item) {
            case kCondMode: pick(kTriggerModeItems, &s.triggerMode); break;
            case kCondKind: pick(kTriggerKindItems, &s.triggerKind); break;
            // The list shows 1 to 16, but the position is stored, so the choice "1" stores 0. For
            // the value menus below, which start at 0, the position and the value are the same.
            case kCondChannel: pick(Range(1, 16, "%d"), &s.midiChannel); break;
            case kCondMode1: pick(kCompareItems, &s.byte2Mode); break;
            case kCondMode2: pick(kCompareItems, &s.byte3Mode); break;
            case kCondValue1a: pick(Range(0, 127, "%d"), &s.byte2Value1); break;
            case kCondValue1b: pick(Range(0, 127, "%d"), &s.byte2Value2); break;
            case kCondValue2a: pick(Range(0, 127, "%d"), &s.byte3Value1); break;
            case kCondValue2b: pick(Range(0, 127, "%d"), &s.byte3Value2); break;
            case kCondCheck1:
            case kCondCheck2: {
                // The flag follows the state of the check box as read from its control; the other
                // bits of the flags are kept.
                const int16_t bit = item == kCondCheck1 ? kTriggerCheckData1 : kTriggerCheckData2;
                if (GetControl(dialog, item) != 0) s.triggerFlags = static_cast<int16_t>(s.triggerFlags | bit);
                else s.triggerFlags = static_cast<int16_t>(s.triggerFlags & ~bit);
                break;
            }
            // Goes back to the loop condition and skips the store below. OK and Cancel also come
            // this way, and the condition then ends the loop.
            default: continue;
        }
        // Every choice goes to the slot at once.
        SetMidiTriggerCondition(unit, slot, s);
        // Read back so that the dialog shows what the slot holds now, not merely what was asked
        // for.
        s = GetMidiTriggerSlot(unit, slot);
        ShowCondition(dialog, s);
    }
    if (platform::WindowAlive(dialog)) platform::DisposeToolboxWindow(dialog);
    return item == kCondOK ? 1 : 0;
}

namespace {

// ---- MIDI machine control -----------------------------------------------------------------------

extern const MidiPanelKind kMMCPanel;
Lights gMMCLights;

void MMCNumber(short unit, Rect r) { Box(r, Number(unit + 1)); }
void MMCPort(short unit, Rect r) { Box(r, PortText(GetMMCOutputPort(unit))); }
void MMCPortClick(short unit, Rect r, EventRecord*) { ChoosePort(GetMMCInputPort(unit), GetMMCOutputPort(unit), r); }
void MMCInLight(short unit, Rect r) { Led(r, IspDeviceActive(GetMMCInputPort(unit)) != 0); }
void MMCOutLight(short unit, Rect r) { Led(r, IspDeviceActive(GetMMCOutputPort(unit)) != 0); }
void MMCID(short unit, Rect r) { Box(r, Number(GetMMCDeviceID(unit))); }
void MMCIDClick(short unit, Rect r, EventRecord*) {
    // IDs run from 0 to 127 and items from 1 to 128, hence the plus 1 for the mark and the minus 1
    // for the result.
    const short item = PopUpMidiChoice(Range(0, 127, " %d"), static_cast<short>(GetMMCDeviceID(unit) + 1), r);
    if (item > 0) SetMMCDeviceID(unit, static_cast<int16_t>(item - 1));
}
// Indexed by the command value less 1, so the names must stand in the order of the command values.
constexpr const char* kMMCButtonNames[] = {"Stop", "Play", "Locate"};
template <int16_t Command>
void MMCButton(short, Rect r) { Box(r, kMMCButtonNames[Command - 1]); }
// A click sends (Locate after its time is edited); dragged out of the button it is a cue, a
// Locate cue with 00:00:00:00 until its time is edited in the cue list.
template <int16_t Command>
void MMCButtonClick(short unit, Rect r, EventRecord*) {
    // Followed to the release first, so a drag out of the button sends nothing to the machine.
    if (FollowPanePress(r, false) == PanePress::DraggedOut) {
        DragCueOutOfPanel(MakeMMCPanelCue(unit, Command), r);
        return;
    }
    // Only Locate carries a time; the other commands are sent at once with a null time.
    if (Command != kMMCLocate) {
        PressMMCButton(unit, Command, nullptr);
        return;
    }
    const ENCODED_SMPTE_FRAME last = GetMMCLocateTime(unit);
    SMPTE_FIELDS f{last.hours, last.mins, last.secs, last.frames};
    NewEditSMPTENumber(&f, 0, 0, &r);
    const ENCODED_SMPTE_FRAME time{f.hours, f.mins, f.secs, f.frames};
    // Sent even when the edited time equals the last one, unlike in EditTime. The machine can thus
    // be sent to the same place again.
    PressMMCButton(unit, kMMCLocate, &time);
}
void MMCUpdate(short unit) {
    if (gMMCLights.Changed(unit, 0, GetMMCInputPort(unit))) RedrawMidiPanelItem(&kMMCPanel, unit, 3);
    if (gMMCLights.Changed(unit, 1, GetMMCOutputPort(unit))) RedrawMidiPanelItem(&kMMCPanel, unit, 4);
}

const MidiPanelKind kMMCPanel{kMMCPanelDialog,
                              "MMC %d",
                              {{9, Background, nullptr},
                               {1, MMCNumber, nullptr},
                               {2, MMCPort, MMCPortClick},
                               {3, MMCInLight, nullptr},
                               {4, MMCOutLight, nullptr},
                               {5, MMCID, MMCIDClick},
                               {6, MMCButton<kMMCStop>, MMCButtonClick<kMMCStop>},
                               {7, MMCButton<kMMCPlay>, MMCButtonClick<kMMCPlay>},
                               {8, MMCButton<kMMCLocate>, MMCButtonClick<kMMCLocate>}},
                              MMCUpdate};

// ---- MIDI time code writer ---------------------------------------------------------------------

extern const MidiPanelKind kWriterPanel;
Lights gWriterLights;
struct WriterShown {
    std::string time, list;
};
std::array<WriterShown, kMaxMTCWriters> gWriterShown;

std::string WriterTimeText(short unit) {
    // Used both for drawing and for the comparison in WriterUpdate, so a redraw happens exactly
    // when the visible text differs.
    const ENCODED_SMPTE_FRAME t = GetMTCWriterListTime(unit);
    char text[32] = "";
    ConvertTickCountToTimeCodeString(&t, text);
    return text;
}
void WriterNumber(short unit, Rect r) { Box(r, Number(unit + 1)); }
void WriterPort(short unit, Rect r) { Box(r, PortText(GetMTCWriterOutputPort(unit))); }
void WriterPortClick(short unit, Rect r, EventRecord*) {
    ChoosePort(GetMTCWriterInputPort(unit), GetMTCWriterOutputPort(unit), r);
}
void WriterOutLight(short unit, Rect r) { Led(r, IspDeviceActive(GetMTCWriterOutputPort(unit)) != 0); }
void WriterList(short unit, Rect r) { Box(r, MTCWriterListText(unit)); }
void WriterListClick(short unit, Rect r, EventRecord*) {
    std::string number;
    if (ChooseCueList(r, &number)) SetMTCWriterList(unit, number.c_str());
}
void WriterTime(short unit, Rect r) { Box(r, WriterTimeText(unit)); }
void WriterUpdate(short unit) {
    if (unit < 0 || unit >= kMaxMTCWriters) return;
    WriterShown& s = gWriterShown[static_cast<size_t>(unit)];
    // The output light uses index 1, as in the other panels. This panel has no input light, so
    // index 0 stays unused.
    if (gWriterLights.Changed(unit, 1, GetMTCWriterOutputPort(unit))) RedrawMidiPanelItem(&kWriterPanel, unit, 3);
    if (std::string list = MTCWriterListText(unit); list != s.list) {
        s.list = list;
        RedrawMidiPanelItem(&kWriterPanel, unit, 4);
    }
    if (std::string time = WriterTimeText(unit); time != s.time) {
        s.time = time;
        RedrawMidiPanelItem(&kWriterPanel, unit, 5);
    }
}

const MidiPanelKind kWriterPanel{kMTCWriterPanelDialog,
                                 "MTC Output %d",
                                 {{6, Background, nullptr},
                                  {1, WriterNumber, nullptr},
                                  {2, WriterPort, WriterPortClick},
                                  {3, WriterOutLight, nullptr},
                                  {4, WriterList, WriterListClick},
                                  {5, WriterTime, nullptr}},
                                 WriterUpdate};

// ---- MIDI trigger -------------------------------------------------------------------------------

extern const MidiPanelKind kMidiTriggerPanel;
Lights gMidiTriggerLights;
// What each trigger panel last showed, with one entry per slot for the light, the condition and
// the cue. MidiTriggerPanelUpdate compares against it and redraws only the items that differ.
struct MidiTriggerShown {
    std::string last;
    std::array<int16_t, kTriggerSlots> activity{};
    std::array<std::string, kTriggerSlots> condition, cue;
};
std::array<MidiTriggerShown, kMaxMidiTriggers> gMidiTriggerShown;

// A slot's cue as its button shows it: the comment when the cue asks for it, else its device
// and command; "" for an empty slot.
std::string SlotCueText(short unit, int slot) {
    // The copy belongs to this function and has to be released with DeleteTheSeqCue. The comment
    // and the strings are copied into text before that.
    THE_SEQ_CUE cue = CopyMidiTriggerCue(unit, slot);
    std::string text;
    // A slot counts as empty when both the device type and the command are 0.
    if (cue.DeviceType != 0 || cue.Command != 0) {
        if ((cue.Flags & 0x20) != 0 && cue.Comment != nullptr) {
            text = cue.Comment;
        } else {
            char device[256] = "", command[256] = "";
            // Drawn as a row of the devices window, the panel is inside a grid's drawing: the
            // texts are wanted here, not the cue's own row fields.
            MidiRowTextsOnly texts;
            // The answers are used rather than the buffers, and a null answer adds nothing to the
            // text.
            const char* d = GetDeviceString(&cue, device);
            const char* c = GetCommandString(&cue, command);
            text = std::string(d ? d : "") + " " + (c ? c : "");
        }
    }
    DeleteTheSeqCue(&cue);
    return text;
}
void TriggerPanelNumber(short unit, Rect r) { Box(r, Number(unit + 1)); }
void TriggerPanelPort(short unit, Rect r) { Box(r, PortText(GetMidiTriggerOutputPort(unit))); }
void TriggerPanelPortClick(short unit, Rect r, EventRecord*) {
    ChoosePort(GetMidiTriggerInputPort(unit), GetMidiTriggerOutputPort(unit), r);
}
void TriggerPanelInLight(short unit, Rect r) { Led(r, IspDeviceActive(GetMidiTriggerInputPort(unit)) != 0); }
void TriggerPanelLast(short unit, Rect r) { Box(r, MidiTriggerLastMessageText(unit)); }
// Items 3 to 10 are the cue buttons of slots 0 to 7.
template <short Item>
void SlotCue(short unit, Rect r) { Box(r, SlotCueText(unit, Item - 3)); }
// A click on a slot with a cue edits the cue in the key-edit dialog.
template <short Item>
void SlotCueClick(short unit, Rect r, EventRecord*) {
    THE_SEQ_CUE cue = CopyMidiTriggerCue(unit, Item - 3);
    // An empty slot fails the first test, so the dialog does not open for it. The edited copy is
    // stored only when the dialog answers 1, and the copy is released in either case.
    if ((cue.DeviceType != 0 || cue.Command != 0) && EditKeyDialog(&cue, &r) == 1) SetMidiTriggerCue(unit, Item - 3, cue);
    DeleteTheSeqCue(&cue);
}
// A cue dropped on the button becomes the slot's cue (copied whole).
template <short Item>
void SlotCueDrop(short unit, const THE_SEQ_CUE& cue) { SetMidiTriggerCue(unit, Item - 3, cue); }
// Items 12 to 19 are the conditions of slots 0 to 7.
template <short Item>
void SlotCondition(short unit, Rect r) { Box(r, MidiTriggerConditionText(unit, Item - 12)); }
// A click edits the slot's condition; dragged out, the button is a cue that disables its slot.
template <short Item>
void SlotConditionClick(short unit, Rect r, EventRecord*) {
    if (FollowPanePress(r, false) != PanePress::DraggedOut) {
        EditMidiTriggerCondition(unit, Item - 12);
        return;
    }
    THE_SEQ_CUE cue{};
    cue.DeviceType = kMidiTriggerDevice;
    cue.DeviceID = unit;
    cue.Command = 1;
    // The cue names its slot in Data1: dragging item 14 makes a cue for slot 2.
    cue.Data1 = static_cast<int16_t>(Item - 12);
    DragCueOutOfPanel(cue, r);
}
// Items 20 to 27 are the slots' lights, lit while the slot's activity count is above 0.
template <short Item>
void SlotLight(short unit, Rect r) { Led(r, GetMidiTriggerSlot(unit, Item - 20).activity > 0); }
void MidiTriggerPanelUpdate(short unit) {
    if (unit < 0 || unit >= kMaxMidiTriggers) return;
    MidiTriggerShown& s = gMidiTriggerShown[static_cast<size_t>(unit)];
    if (gMidiTriggerLights.Changed(unit, 0, GetMidiTriggerInputPort(unit))) RedrawMidiPanelItem(&kMidiTriggerPanel, unit, 11);
    if (std::string last = MidiTriggerLastMessageText(unit); last != s.last) {
        s.last = last;
        RedrawMidiPanelItem(&kMidiTriggerPanel, unit, 29);
    }
    // Each slot has three items at a fixed distance: slot 2 has its cue at 5, its condition at 14
    // and its light at 22.
    for (int k = 0; k < kTriggerSlots; ++k) {
        const size_t i = static_cast<size_t>(k);
        const MIDI_TRIGGER_SLOT slot = GetMidiTriggerSlot(unit, k);
        // The count is compared, not just lit or unlit, so a light is also redrawn when its count
        // changes while it stays lit.
        if (slot.activity != s.activity[i]) {
            s.activity[i] = slot.activity;
            RedrawMidiPanelItem(&kMidiTriggerPanel, unit, static_cast<short>(20 + k));
        }
        if (std::string c = MidiTriggerConditionText(unit, k); c != s.condition[i]) {
            s.condition[i] = c;
            RedrawMidiPanelItem(&kMidiTriggerPanel, unit, static_cast<short>(12 + k));
        }
        // Builds the text from a fresh copy of the cue on each update, so a change made anywhere
        // shows up here without a notice.
        if (std::string c = SlotCueText(unit, k); c != s.cue[i]) {
            s.cue[i] = c;
            RedrawMidiPanelItem(&kMidiTriggerPanel, unit, static_cast<short>(3 + k));
        }
    }
}

// Makes the three table entries of one slot. Slot 7 gives items 10, 19 and 27, which leaves 11, 28
// and 29 free for the entries listed by hand. Only the cue entry has a fourth member, the handler
// for a dropped cue.
#define ORV_SLOT(k) {static_cast<short>(3 + k), SlotCue<3 + k>, SlotCueClick<3 + k>, SlotCueDrop<3 + k>}, \
    {static_cast<short>(12 + k), SlotCondition<12 + k>, SlotConditionClick<12 + k>}, \
    {static_cast<short>(20 + k), SlotLight<20 + k>, nullptr}
const MidiPanelKind kMidiTriggerPanel{kMidiTriggerPanelDialog,
                                      "Midi Trigger %d",
                                      {{28, Background, nullptr},
                                       {1, TriggerPanelPort, TriggerPanelPortClick},
                                       {2, TriggerPanelNumber, nullptr},
                                       {11, TriggerPanelInLight, nullptr},
                                       {29, TriggerPanelLast, nullptr},
                                       ORV_SLOT(0), ORV_SLOT(1), ORV_SLOT(2), ORV_SLOT(3),
                                       ORV_SLOT(4), ORV_SLOT(5), ORV_SLOT(6), ORV_SLOT(7)},
                                      MidiTriggerPanelUpdate};
#undef ORV_SLOT

}  // namespace

// Finds the panel kind by its dialog number and answers null when none matches. A new kind has to
// be added to this list, or its panel cannot be shown as a row.
WINDOWDEF* MidiPanelRowWindow(short dialogID) {
    for (const MidiPanelKind* kind : {&kMSCPanel, &kTriggerPanel, &kNotesPanel, &kMTCPanel, &kSMPTEPanel, &kMMCPanel,
                                      &kWriterPanel, &kMidiTriggerPanel})
        if (kind->dialogID == dialogID) return MidiPanelRowDef(kind);
    return nullptr;
}

// The panel tables are local to this source, so other code opens the panels through these
// functions.
void OpenMSCPanels(short count) { OpenMidiPanels(&kMSCPanel, count); }
void OpenMSCTriggerPanels(short count) { OpenMidiPanels(&kTriggerPanel, count); }
void OpenStandardMidiPanels(short count) { OpenMidiPanels(&kNotesPanel, count); }
void OpenMTCReaderPanels(short count) { OpenMidiPanels(&kMTCPanel, count); }
void OpenSMPTEPanels(short count) { OpenMidiPanels(&kSMPTEPanel, count); }
void OpenMMCPanels(short count) { OpenMidiPanels(&kMMCPanel, count); }
void OpenMTCWriterPanels(short count) { OpenMidiPanels(&kWriterPanel, count); }
void OpenMidiTriggerPanels(short count) { OpenMidiPanels(&kMidiTriggerPanel, count); }

}  // namespace orv
