// The cue-row editor of MIDI note, program, controller and pitch cues (the notes device's cues
// and the MIDI controllers' cues): a click in the command cell edits the part of the cue under
// it, measured from the cell's left edge.
#include <cstdio>
#include <string>
#include <vector>

#include "devices/framework/device_lists.h"
#include "devices/midi/midi_panels.h"
#include "devices/midi/standard_midi.h"
#include "platform/toolbox/toolbox.h"
#include "shell/window/Faders.h"
#include "shell/window/TimecodeEditors.h"

namespace orv {

namespace {

// Cell parts, as distances from the cell's left edge.
constexpr short kFirstValue = 48;   // data byte 1 (or the pitch fader)
constexpr short kSecondValue = 90;  // data byte 2
constexpr short kLength = 130;      // a note's length

std::vector<std::string> ValueItems() {
    std::vector<std::string> items;
    for (int i = 0; i <= 127; ++i) items.push_back(std::to_string(i));
    return items;
}

// A pop-up of 0 to 127 over a part of the cell; true when it set a different value.
bool PickValue(int16_t* value, Rect part) {
    const short chosen = PopUpMidiChoice(ValueItems(), static_cast<short>(*value + 1), part);
    if (chosen < 1 || chosen > 128 || chosen - 1 == *value) return false;
    *value = static_cast<int16_t>(chosen - 1);
    return true;
}

Rect Part(const Rect& cell, short from, short to) {
    Rect r = cell;
    r.left = static_cast<short>(cell.left + from);
    if (to > 0 && cell.left + to < cell.right) r.right = static_cast<short>(cell.left + to);
    return r;
}

}  // namespace

// Without a window the click counts as in the cell's first part (the command).
short MidiCellClickOffset(const Rect& cell) {
    platform::Port* port = platform::CurrentPort();
    if (port == nullptr || port->Owner() == nullptr) return 0;
    const platform::TbPoint at = port->Owner()->ToLocal(platform::MouseGlobal());
    return static_cast<short>(at.h - cell.left);
}

short EditStandardMidiType(THE_SEQ_CUE* cue, void* rect) {
    if (cue == nullptr || rect == nullptr) return 0;
    const Rect cell = *static_cast<Rect*>(rect);
    const short x = MidiCellClickOffset(cell);
    const int16_t command = cue->Command;
    const bool note = command == kMidiCueNote;
    if (x < kFirstValue) {
        Rect part = Part(cell, 0, kFirstValue);
        return EditCommandFromCommandList(cue, &part, 0, 0) != 0 ? 1 : 0;
    }
    if (x < kSecondValue) {
        Rect part = Part(cell, kFirstValue, kSecondValue);
        if (note || command == kMidiCueProgram || command == kMidiCueControl) return PickValue(&cue->Data1, part) ? 1 : 0;
        if (command == kMidiCuePitch) {
            int value = cue->Data1 / 64;
            const int before = value;
            NewEditMovingFader(0, &part, &value, 0, 255, nullptr, nullptr);
            if (value == before) return 0;
            cue->Data1 = static_cast<int16_t>(value * 64);
            return 1;
        }
        return 0;
    }
    if (x < kLength) {
        if (!note && command != kMidiCueControl) return 0;
        return PickValue(&cue->Data2, Part(cell, kSecondValue, kLength)) ? 1 : 0;
    }
    if (!note) return 0;
    Rect part = Part(cell, kLength, 0);
    SMPTE_FIELDS t{cue->CueEnd.hours, cue->CueEnd.mins, cue->CueEnd.secs, cue->CueEnd.frames};
    const SMPTE_FIELDS before = t;
    NewEditSMPTENumber(&t, 0, 46, &part);
    if (t.hours == before.hours && t.mins == before.mins && t.secs == before.secs && t.frames == before.frames) return 0;
    cue->CueEnd = ENCODED_SMPTE_FRAME{t.hours, t.mins, t.secs, t.frames};
    return 1;
}

short EditStandardMidiUnit(THE_SEQ_CUE* cue, void* rect) {
    if (cue == nullptr || rect == nullptr) return 0;
    std::vector<std::string> items;
    for (short i = 1; i <= GetNumStandardMidi(); ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "Device %d", i);
        items.push_back(text);
    }
    if (items.empty()) return 0;
    const short chosen = PopUpMidiChoice(items, static_cast<short>(cue->DeviceID + 1), *static_cast<Rect*>(rect));
    if (chosen < 1 || chosen > static_cast<short>(items.size())) return 0;
    cue->DeviceID = static_cast<int16_t>(chosen - 1);
    return 1;
}

}  // namespace orv
