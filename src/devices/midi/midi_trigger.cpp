/*
 * Fires cues from incoming MIDI. An instance holds a fixed set of slots, which pair a message
 * condition with a cue; MidiTriggerInput compares a received message with the slots in turn and
 * puts the cue of a firing slot in the control-panel output buffer. Cues addressed to this device
 * go the other way, through MidiTriggerDeviceOutput, and arm or disable a slot. Slots persist
 * twice: in the preferences, and as lines of a show-file section whose position is kept in
 * gSectionUnit and gSectionSlot. The instance's lock guards its slots and last message, and
 * InitMidiTriggers must set the instance count first, because Unit answers null until then.
 */
#include "devices/midi/midi_trigger.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/prefs.h"
#include "core/textcodec.h"
#include "core/util.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/input.h"
#include "devices/framework/settings.h"
#include "devices/midi/midi_cue_rows.h"
#include "devices/midi/midi_panels.h"
#include "sequencer/cueline.h"
#include "sequencer/queues.h"
#include "sequencer/showfile.h"

namespace orv {
namespace {

constexpr long kInputPortCode = SettingsType("mdtI");
constexpr long kOutputPortCode = SettingsType("mdtO");
constexpr long kLegacyRecordType = SettingsType("Midt");
constexpr size_t kLegacyRecordSize = 696;
// The instance number is added to this base, so the stored cues of instance 2 are found under
// kCueKeyBase + 2, with the slot as the second index.
constexpr int32_t kCueKeyBase = 0x6D645452;  // 'mdTR'
constexpr short kPanelHeight = 150;
// The cue of a slot line sits between the bytes 0xC7 and 0xC8 in the file (« and » of Mac OS
// Roman); the show's reader gives them as « and » (UTF-8).
constexpr char kCueStartByte = '\xC7';
constexpr char kCueEndByte = '\xC8';
// In UTF-8 each mark takes two bytes, 0xC2 and then the file's 0xAB or 0xBB. The code that skips
// or replaces a mark therefore counts 2, while the single-byte marks above are used only for
// writing.
constexpr const char* kCueStart = "\xC2\xAB";
constexpr const char* kCueEnd = "\xC2\xBB";
// A row's command cell: the name in an 80-pixel column, the slot in the next 40.
constexpr short kRowName = 80;
constexpr short kRowSlot = 40;
// The device's icon in cue-list rows.
constexpr short kMidiTriggerIcon = 5106;

// The lock covers the slots and lastCommand. The two ports are used without it, here and through
// the pointers that the port getters hand out.
struct ONE_MIDI_TRIGGER {
    std::mutex lock;  // the slots: matched on the tick, edited on the main thread
    MIDICOMMAND lastCommand{};
    SERIALDEVICE outputPort{};
    SERIALDEVICE inputPort{};
    std::array<MIDI_TRIGGER_SLOT, kTriggerSlots> slots{};
};

// A fixed array, so a pointer to an instance or its ports stays valid for the whole run. Only the
// first numMidi entries are reachable through Unit.
std::array<ONE_MIDI_TRIGGER, kMaxMidiTriggers> TheMidiTrigger;
std::atomic<short> numMidi{0};
bool gListRegistered = false;

// The gate for instance numbers that come from cues, messages and show files: negative numbers and
// those at or past the current count give null, which callers must check.
ONE_MIDI_TRIGGER* Unit(short unit) {
    if (unit < 0 || unit >= numMidi.load()) return nullptr;
    return &TheMidiTrigger[static_cast<size_t>(unit)];
}

// The list's elements are bare instance numbers that own no memory, so there is nothing to free;
// answering 0 makes any two elements equal, which suits a list flagged as unsorted.
int16_t CompareMidiTrigger(const void*, const void*) { return 0; }
void DeleteMidiTrigger(void*) {}

LINKEDLIST TheDefaultTriggerLinkedList{kListOwnerSubElements | kListUnsorted, static_cast<int16_t>(sizeof(int16_t)),
                                       &CompareMidiTrigger, &DeleteMidiTrigger, &MidiTriggerLinkedListMessages};

// The show file's cursor: the instance being written or read, and its slot counter.
int16_t gSectionUnit = 0;
// Counts differently in the two directions. When writing, kListMsgNextSubElement raises it before
// the line is made, so it runs from 1; when reading, ReadSlotLine uses it and then raises it, so
// it runs from 0.
int gSectionSlot = 0;

// A slot cue's texts belong to the slot: a copy has texts of its own.
void ReplaceCue(THE_SEQ_CUE& slot, const THE_SEQ_CUE& source) {
    // The copy is completed before the slot's old cue is deleted, so the source's texts are still
    // there to be copied even if the source is the slot's own cue.
    THE_SEQ_CUE copy = source;
    CueLinkedListMessages(kListMsgDeepCopy, reinterpret_cast<char*>(const_cast<THE_SEQ_CUE*>(&source)), &copy);
    DeleteTheSeqCue(&slot);
    slot = copy;
}

// Decides whether a message meets a slot's condition: kind and channel must agree, then the data
// bytes that the flags select must be in range. For example, a note-on slot on channel 0 with only
// the first check, byte2Mode 0 and byte2Value2 60 accepts note 60 on that channel at any velocity.
bool Matches(const MIDI_TRIGGER_SLOT& s, const MIDICOMMAND& m) {
    if (s.triggerKind == kTriggerNone || s.midiChannel != m.channel) return false;
    switch (m.kind) {
        case kMidiNoteOn:
            if (s.triggerKind != kTriggerNoteOn) return false;
            break;
        case kMidiNoteOff:
            // A release sent as a note-on with velocity 0 counts as a note on.
            if (s.triggerKind != (m.noteStatus == 1 ? kTriggerNoteOn : kTriggerNoteOff)) return false;
            break;
        case kMidiControlChange:
            if (s.triggerKind != kTriggerController) return false;
            break;
        // A program change carries one data byte, so it is settled here on data1 alone. Falling
        // through to the common checks would let the second check test a byte the message does not
        // have.
        case kMidiProgramChange:
            return s.triggerKind == kTriggerProgram && (s.triggerFlags & kTriggerCheckData1) != 0 &&
                   CheckDataRange(s.byte2Mode, s.byte2Value1, s.byte2Value2, m.data1);
        default: return false;
    }
    const bool check1 = (s.triggerFlags & kTriggerCheckData1) != 0, check2 = (s.triggerFlags & kTriggerCheckData2) != 0;
    // With neither check selected the slot matches nothing, rather than every message of its kind
    // and channel.
    if (!check1 && !check2) return false;
    if (check1 && !CheckDataRange(s.byte2Mode, s.byte2Value1, s.byte2Value2, m.data1)) return false;
    return !check2 || CheckDataRange(s.byte3Mode, s.byte3Value1, s.byte3Value2, m.data2);
}

void LoadSettings() {
    bool failed = false;
    for (short j = 0; j < numMidi.load(); ++j) {
        ONE_MIDI_TRIGGER& t = TheMidiTrigger[static_cast<size_t>(j)];
        const bool found = GetSerialPortFromXML(kInputPortCode, j, &t.inputPort);
        GetSerialPortFromXML(kOutputPortCode, j, &t.outputPort);
        // Held for the slots of one instance at a time, since messages may be matched while the
        // settings load.
        std::lock_guard<std::mutex> hold(t.lock);
        for (int k = 0; k < kTriggerSlots; ++k) {
            MIDI_TRIGGER_SLOT& s = t.slots[static_cast<size_t>(k)];
            const struct {
                const char* key;
                int16_t* field;
            } fields[] = {{"miditrigger/flags", &s.triggerFlags},       {"miditrigger/Byte1Mode", &s.triggerKind},
                          {"miditrigger/Byte2Mode", &s.byte2Mode},      {"miditrigger/Byte3Mode", &s.byte3Mode},
                          {"miditrigger/MidiChannel", &s.midiChannel},  {"miditrigger/Byte2Value1", &s.byte2Value1},
                          {"miditrigger/Byte2Value2", &s.byte2Value2},  {"miditrigger/Byte3Value1", &s.byte3Value1},
                          {"miditrigger/Byte3Value2", &s.byte3Value2},  {"miditrigger/MidiTriggerMode", &s.triggerMode}};
            for (const auto& f : fields) GetIntegerWith2DKeyIndexPreferences(kPrefsSettings, f.key, j, k, 2, f.field);
            // The fired mark may have been saved with the other flags; clearing it means a
            // fire-once slot starts the run ready to fire.
            s.triggerFlags &= static_cast<int16_t>(~kTriggerFired);
            // Read into a temporary first. The slot's present cue is given up only when a stored
            // one was found, and the slot then takes over the new cue's texts; otherwise whatever
            // the temporary holds is released and the slot keeps its cue.
            THE_SEQ_CUE cue{};
            if (GetSequenceCueFromXML(kCueKeyBase + j, k, &cue)) {
                DeleteTheSeqCue(&s.cue);
                s.cue = cue;
            } else {
                DeleteTheSeqCue(&cue);
            }
        }
        // The older record is looked up only when no input port was stored for the instance. One
        // whose size differs from kLegacyRecordSize marks the load as failed, and the failure is
        // reported once after the loop, however many instances had it.
        if (found) {
            CheckForCTBDeviceName(&t.outputPort, &t.inputPort);
        } else if (SettingsBlock block = LoadSettingsResource(kLegacyRecordType, static_cast<short>(5000 + j));
                   block && block->size() != kLegacyRecordSize) {
            failed = true;  // the older record's port images are not read: the ports stay off
        }
    }
    if (failed) SettingsNotLoaded("Midi Trigger");
}

void SaveSettings() {
    for (short j = 0; j < numMidi.load(); ++j) {
        ONE_MIDI_TRIGGER& t = TheMidiTrigger[static_cast<size_t>(j)];
        SaveSerialPortToXML(kInputPortCode, j, &t.inputPort);
        SaveSerialPortToXML(kOutputPortCode, j, &t.outputPort);
        std::lock_guard<std::mutex> hold(t.lock);
        // The keys must stay the same as those in LoadSettings, with instance and slot as the two
        // indexes, or a saved value will not be found again.
        for (int k = 0; k < kTriggerSlots; ++k) {
            MIDI_TRIGGER_SLOT& s = t.slots[static_cast<size_t>(k)];
            const struct {
                const char* key;
                int16_t value;
            } fields[] = {{"miditrigger/flags", s.triggerFlags},      {"miditrigger/Byte1Mode", s.triggerKind},
                          {"miditrigger/Byte2Mode", s.byte2Mode},     {"miditrigger/Byte3Mode", s.byte3Mode},
                          {"miditrigger/MidiChannel", s.midiChannel}, {"miditrigger/Byte2Value1", s.byte2Value1},
                          {"miditrigger/Byte2Value2", s.byte2Value2}, {"miditrigger/Byte3Value1", s.byte3Value1},
                          {"miditrigger/Byte3Value2", s.byte3Value2}, {"miditrigger/MidiTriggerMode", s.triggerMode}};
            for (const auto& f : fields) SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, f.key, j, k, f.value);
            SaveSequenceCueToXML(kCueKeyBase + j, k, &s.cue);
        }
    }
}

// One slot line of the show file: the name and ten numbers, then the cue between the bytes 0xC7
// and 0xC8, as every release writes it (the show's reader turns those two bytes into « and »).
void WriteSlotLine(char* text) {
    ONE_MIDI_TRIGGER* t = Unit(gSectionUnit);
    // The slot counter is 1-based here, so 0 means that no slot has been stepped to yet.
    if (t == nullptr || gSectionSlot < 1 || gSectionSlot > kTriggerSlots) return;
    std::lock_guard<std::mutex> hold(t->lock);
    const MIDI_TRIGGER_SLOT& s = t->slots[static_cast<size_t>(gSectionSlot - 1)];
    // At most 20 bytes of the name, never half a character (which would make the show's text
    // unreadable as UTF-8).
    std::string name = s.slotName.empty() ? "*" : s.slotName.substr(0, Utf8PrefixLength(s.slotName, 20));
    // The reader ends the name at the first comma and rejects a line that breaks before one, so
    // these characters cannot stay in a name.
    for (char& c : name)
        if (c == ',' || c == '\r' || c == '\n') c = ' ';
    // A start mark in the name would go out as if it were part of the line's framing. Replacing
    // its two bytes with one space shortens the name, and the search ends because a space never
    // forms a new mark.
    for (const char* mark : {kCueStart, kCueEnd})
        for (size_t at = name.find(mark); at != std::string::npos; at = name.find(mark)) name.replace(at, 2, 1, ' ');
    int n = std::snprintf(text, kListLineBufferSize, "%s,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d%c", name.c_str(), s.triggerFlags,
                          s.triggerKind, s.byte2Mode, s.byte3Mode, s.midiChannel, s.byte2Value1, s.byte2Value2,
                          s.byte3Value1, s.byte3Value2, s.triggerMode, kCueStartByte);
    // The 2 bytes held back here and in the calls below are for the end mark and the terminating
    // zero, so these fit even when the cue's text fills the rest of the buffer.
    if (n < 0 || static_cast<size_t>(n) >= kListLineBufferSize - 2) return;
    CueToLine(&s.cue, text + n, kListLineBufferSize - static_cast<size_t>(n) - 2);
    const size_t len = strnlen(text, kListLineBufferSize - 2);
    text[len] = kCueEndByte;
    text[len + 1] = '\0';
}

// A slot line as the show's reader gives it: the marks are « and », whether the show held the
// bytes 0xC7 and 0xC8 or (shows of some releases) « and » themselves.
void ReadSlotLine(const char* text) {
    // Counted before any check, so a malformed line leaves its own slot unchanged but the lines
    // after it still go to the right slots.
    const int slot = gSectionSlot++;
    ONE_MIDI_TRIGGER* t = Unit(gSectionUnit);
    if (t == nullptr || slot >= kTriggerSlots || text == nullptr) return;
    const std::string line(text, strnlen(text, kListLineBufferSize));
    const size_t comma = line.find_first_of(",\r\n");
    const std::string name = line.substr(0, comma);
    // A line without a comma, or with a line break ahead of it, is not a slot line.
    if (comma == std::string::npos || line[comma] != ',') return;
    const size_t cueStart = line.find(kCueStart, comma + 1);
    // Only the text between the name and the start mark is scanned for numbers. In
    // "Go,1,2,0,0,0,60,60,0,0,1«...»" that is the ten values from 1 to 1; fewer than ten rejects
    // the line before anything is stored.
    const std::string numbers = line.substr(comma + 1, cueStart == std::string::npos ? std::string::npos : cueStart - comma - 1);
    int v[10] = {};
    if (std::sscanf(numbers.c_str(), "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                    &v[7], &v[8], &v[9]) != 10)
        return;
    THE_SEQ_CUE cue{};
    // A line without a start mark still loads its numbers and leaves the slot with an empty cue.
    if (cueStart != std::string::npos) {
        const size_t from = cueStart + 2;
        // The last », so that a » in the cue's own texts does not cut it short.
        size_t cueEnd = line.rfind(kCueEnd);
        // An end mark found ahead of the cue does not belong to it. Without a usable end mark the
        // cue's text runs to the end of the line.
        if (cueEnd != std::string::npos && cueEnd < from) cueEnd = std::string::npos;
        const std::string cueText = line.substr(from, cueEnd == std::string::npos ? std::string::npos : cueEnd - from);
        LineToCue(cueText.c_str(), &cue);
    }
    std::lock_guard<std::mutex> hold(t->lock);
    MIDI_TRIGGER_SLOT& s = t->slots[static_cast<size_t>(slot)];
    s.slotName = name == "*" ? std::string() : name;
    // The fired mark in the file is dropped, so a fire-once slot comes out of a show ready to
    // fire.
    s.triggerFlags = static_cast<int16_t>(v[0] & ~kTriggerFired);
    s.triggerKind = static_cast<int16_t>(v[1]);
    s.byte2Mode = static_cast<int16_t>(v[2]);
    s.byte3Mode = static_cast<int16_t>(v[3]);
    s.midiChannel = static_cast<int16_t>(v[4]);
    s.byte2Value1 = static_cast<int16_t>(v[5]);
    s.byte2Value2 = static_cast<int16_t>(v[6]);
    s.byte3Value1 = static_cast<int16_t>(v[7]);
    s.byte3Value2 = static_cast<int16_t>(v[8]);
    s.triggerMode = static_cast<int16_t>(v[9]);
    // The old texts are freed before the assignment, which hands the parsed cue's texts to the
    // slot; the local cue must not be deleted afterwards.
    DeleteTheSeqCue(&s.cue);
    s.cue = cue;
}

}  // namespace

// Tests one data byte. Modes 0, 1 and 2 compare with value2 alone (equal, at least, at most); mode
// 3 is a range including both ends, given in either order. With value1 60 and value2 48, a data
// byte of 50 passes because the bounds are swapped. An unknown mode matches nothing.
bool CheckDataRange(int16_t mode, int16_t value1, int16_t value2, int16_t data) {
    switch (mode) {
        case 0: return data == value2;
        case 1: return data >= value2;
        case 2: return data <= value2;
        case 3: return value1 <= value2 ? (data >= value1 && data <= value2) : (data >= value2 && data <= value1);
        default: return false;
    }
}

short MidiTriggerNewInputParse(PARSEMIDIIN* in) {
    ONE_MIDI_TRIGGER* t = in != nullptr ? Unit(in->unit) : nullptr;
    if (t == nullptr) return 0;
    ParseMidiByteForBinding(in, &t->inputPort, kMidiTriggerDevice, nullptr);
    return 0;
}

short MidiTriggerInput(MIDICOMMAND* m, THE_SEQ_CUE*) {
    ONE_MIDI_TRIGGER* t = m != nullptr ? Unit(m->unit) : nullptr;
    if (t == nullptr) return 0;
    SetpDeviceActive(&t->inputPort);
    std::lock_guard<std::mutex> hold(t->lock);
    // Kept whether or not a slot matches, so MidiTriggerLastMessageText shows what arrived even
    // when nothing fires.
    t->lastCommand = *m;
    // The loop does not stop at the first match: one message can fire several slots, in slot
    // order.
    for (MIDI_TRIGGER_SLOT& s : t->slots) {
        if (!Matches(s, *m)) continue;
        bool fire = false;
        switch (s.triggerMode) {
            case kTriggerEveryTime:
                fire = true;
                s.triggerFlags &= static_cast<int16_t>(~kTriggerFired);
                break;
            case kTriggerOnce:
                // The mark lets the slot fire on its first match and blocks later ones until
                // something clears it, such as a cue to this device that sets the slot's mode.
                if ((s.triggerFlags & kTriggerFired) == 0) {
                    fire = true;
                    s.triggerFlags |= kTriggerFired;
                }
                break;
            // A disabled slot still matches but does not fire. Clearing the mark here means it is
            // ready if it is later set to fire once.
            default: s.triggerFlags &= static_cast<int16_t>(~kTriggerFired); break;
        }
        if (!fire) continue;
        // Stamped before the cue is looked at, so a slot whose cue has Command 0 shows activity
        // although it sends nothing.
        SetMonoTime(&s.activity);
        if (s.cue.Command == 0) continue;
        // A plain copy, so its text pointers are still the slot's own and it must not be deleted
        // here. The lock is held to the end of the loop, which keeps those texts in place
        // meanwhile.
        THE_SEQ_CUE cue = s.cue;
        // The second data byte is passed on only when the slot tests the first byte and leaves the
        // second free. A slot for controller 7 that receives 7 with value 90 gives the range 0 to
        // 127 and the value 90. Program changes are left out, having no second byte.
        const bool handsValue = (m->kind == kMidiNoteOn || m->kind == kMidiNoteOff || m->kind == kMidiControlChange) &&
                                (s.triggerFlags & kTriggerCheckData1) != 0 && (s.triggerFlags & kTriggerCheckData2) == 0;
        if (handsValue) {
            // The received value goes to the cue's device for this one call only.
            int16_t range[3] = {0, 127, m->data2};
            cue.InputRange = range;
            GetEditType(10, &cue, nullptr);
            // The range array lives on this block's stack, so the pointer must be cleared before
            // the cue goes on to the output buffer.
            cue.InputRange = nullptr;
        }
        PutCueInControlPanelOutputBuffer(&cue);
    }
    return 0;
}

// Runs a cue aimed at this device: DeviceID picks the instance and Data1 the slot, from 0.
// Commands 0 and 3 both mean firing every time. The answer is 1 even for a bad instance, slot or
// command, which leaves the slot's mode as it was.
short MidiTriggerDeviceOutput(THE_SEQ_CUE* cue) {
    ONE_MIDI_TRIGGER* t = cue != nullptr ? Unit(cue->DeviceID) : nullptr;
    if (t == nullptr || cue->Data1 < 0 || cue->Data1 >= kTriggerSlots) return 1;
    std::lock_guard<std::mutex> hold(t->lock);
    MIDI_TRIGGER_SLOT& s = t->slots[static_cast<size_t>(cue->Data1)];
    SetMonoTime(&s.activity);
    switch (cue->Command) {
        case 1: s.triggerMode = kTriggerDisabled; break;
        case 2: s.triggerMode = kTriggerOnce; break;
        case 0:
        case 3: s.triggerMode = kTriggerEveryTime; break;
        default: return 1;
    }
    // Clearing the mark is what re-arms a slot: sending "Set Once" to one that has already fired
    // lets it fire once more.
    s.triggerFlags &= static_cast<int16_t>(~kTriggerFired);
    return 1;
}

// Works in two ways. While a cue-list row is being drawn it draws the fields itself and answers
// null, so that there is no text left to show; otherwise it answers a constant string, which the
// caller must not modify. The buffer is only handed back, never written.
char* MidiTriggerCommandString(THE_SEQ_CUE* cue, char* buffer) {
    if (cue == nullptr) return buffer;
    const char* name = nullptr;
    switch (cue->Command) {
        case 1: name = "Disable"; break;
        case 2: name = "Set Once"; break;
        case 0:
        case 3: name = "Set Multiple"; break;
        default: return buffer;
    }
    if (DRAWGRIDITEM* item = MidiRowBeingDrawn()) {
        // The name in an 80-pixel column, the slot the cue sets in the next 40.
        char slot[16];
        std::snprintf(slot, sizeof slot, " %d", cue->Data1 + 1);
        MidiRowField(item, 0, kRowName, name, kMidiRowNameColour);
        MidiRowField(item, kRowName, kRowSlot, slot, kMidiRowDataColour, true);
        return nullptr;
    }
    return const_cast<char*>(name);
}

// The buffer must hold at least 32 bytes. Instances are shown from 1, so DeviceID 0 reads "Midi
// Trigger 1", as does a null cue. During row drawing the text is drawn beside the icon and the
// answer is null.
char* MidiTriggerDeviceString(THE_SEQ_CUE* cue, char* buffer) {
    if (buffer == nullptr) return buffer;
    std::snprintf(buffer, 32, "Midi Trigger %d", (cue ? cue->DeviceID : 0) + 1);
    if (DRAWGRIDITEM* item = MidiRowBeingDrawn()) {
        MidiRowIconField(item, kMidiTriggerIcon, buffer, kMidiRowNameColour, true);
        return nullptr;
    }
    return buffer;
}

short MidiTriggerMessages(short message, const DEVICE_MESSAGE_ARGS*) {
    switch (message) {
        case kDeviceMsgLoadSettings: LoadSettings(); return 0;
        case kDeviceMsgShutDown: SaveSettings(); return 0;
        case kDeviceMsgRowHeight: return MidiPanelRowHeight(kMidiTriggerPanelDialog, kPanelHeight);
        default: return 0;
    }
}

// Serves the show file's section for the triggers: one element per instance, with its slots as
// sub-elements. The messages share the cursor, so an element's text or parse message has to come
// before those for its slots.
int16_t MidiTriggerLinkedListMessages(int16_t message, char* text, void* element) {
    switch (message) {
        case kListMsgElementText:
        case kListMsgDisplayText:
            if (text != nullptr && element != nullptr) {
                gSectionUnit = *static_cast<int16_t*>(element);
                std::snprintf(text, kListLineBufferSize, "%d", gSectionUnit);
            }
            return 1;
        case kListMsgParseElement: {
            int unit = -1;
            // An unreadable number becomes -1, which Unit refuses, so the slot lines that follow
            // are skipped instead of landing in the previous instance.
            gSectionUnit = text != nullptr && std::sscanf(text, "%3d,", &unit) == 1 ? static_cast<int16_t>(unit) : -1;
            gSectionSlot = 0;
            return 0;
        }
        case kListMsgSectionName:
            if (text != nullptr) std::strcpy(text, "Midi_Trigger_v2");
            return 0;
        case kListMsgParseSubElement: ReadSlotLine(text); return 0;
        case kListMsgSubElementText:
            if (text != nullptr) WriteSlotLine(text);
            return 0;
        case kListMsgNextSubElement:
            // Answers 1 while there is another slot to write and 0 after the last, which bounds
            // the counter WriteSlotLine uses.
            if (gSectionSlot >= kTriggerSlots) return 0;
            ++gSectionSlot;
            return 1;
        case kListMsgSelectElement: gSectionSlot = 0; return 0;
        case kListMsgLoadBegins: gSectionUnit = 0; return 0;
        default: return 0;
    }
}

LINKEDLIST* GetTheDefaultTriggerLinkedList() { return &TheDefaultTriggerLinkedList; }

MIDI_TRIGGER_SLOT GetMidiTriggerSlot(short unit, int slot) {
    ONE_MIDI_TRIGGER* t = Unit(unit);
    if (t == nullptr || slot < 0 || slot >= kTriggerSlots) return {};
    std::lock_guard<std::mutex> hold(t->lock);
    MIDI_TRIGGER_SLOT copy = t->slots[static_cast<size_t>(slot)];
    // The plain copy would share the slot's texts, which another edit may free once the lock is
    // released. Callers therefore get null pointers here; CopyMidiTriggerCue is the way to get a
    // cue with its texts.
    copy.cue.CueNumber = copy.cue.Comment = copy.cue.Macro_s = copy.cue.Macro2_s = copy.cue.Macro3_s = nullptr;
    copy.cue.SpecialCueData = nullptr;
    return copy;
}

// Stores the ten condition fields together under the lock, so a message is never matched against a
// half-changed condition. The slot's name, cue and activity time stay as they are. The fired mark
// comes from the caller's flags.
void SetMidiTriggerCondition(short unit, int slot, const MIDI_TRIGGER_SLOT& c) {
    ONE_MIDI_TRIGGER* t = Unit(unit);
    if (t == nullptr || slot < 0 || slot >= kTriggerSlots) return;
    std::lock_guard<std::mutex> hold(t->lock);
    MIDI_TRIGGER_SLOT& s = t->slots[static_cast<size_t>(slot)];
    s.triggerFlags = c.triggerFlags;
    s.triggerKind = c.triggerKind;
    s.byte2Mode = c.byte2Mode;
    s.byte3Mode = c.byte3Mode;
    s.midiChannel = c.midiChannel;
    s.byte2Value1 = c.byte2Value1;
    s.byte2Value2 = c.byte2Value2;
    s.byte3Value1 = c.byte3Value1;
    s.byte3Value2 = c.byte3Value2;
    s.triggerMode = c.triggerMode;
}

void SetMidiTriggerCue(short unit, int slot, const THE_SEQ_CUE& cue) {
    ONE_MIDI_TRIGGER* t = Unit(unit);
    if (t == nullptr || slot < 0 || slot >= kTriggerSlots) return;
    std::lock_guard<std::mutex> hold(t->lock);
    // The slot gets texts of its own, so the caller keeps ownership of the cue it passed in.
    ReplaceCue(t->slots[static_cast<size_t>(slot)].cue, cue);
}

std::string MidiTriggerConditionText(short unit, int slot) {
    // Works on a copy, so the lock is not held while the text is built. The number shown is
    // byte2Value2, the one that modes 0 to 2 compare with; a fire-once slot for note 60 reads
    // "Note On  60 Single Ready".
    const MIDI_TRIGGER_SLOT s = GetMidiTriggerSlot(unit, slot);
    char text[64];
    switch (s.triggerKind) {
        case kTriggerNoteOn: std::snprintf(text, sizeof text, "Note On  %d", s.byte2Value2); break;
        case kTriggerNoteOff: std::snprintf(text, sizeof text, "Note Off %d ", s.byte2Value2); break;
        case kTriggerController: std::snprintf(text, sizeof text, "Controller %d", s.byte2Value2); break;
        case kTriggerProgram: std::snprintf(text, sizeof text, "Program Change %d", s.byte2Value2); break;
        default: std::snprintf(text, sizeof text, "No trigger"); break;
    }
    std::string out = text;
    switch (s.triggerMode) {
        case kTriggerEveryTime: out += " Multi"; break;
        case kTriggerOnce: out += (s.triggerFlags & kTriggerFired) ? " Single Fired" : " Single Ready"; break;
        default: out += " Disabled"; break;
    }
    return out;
}

SERIALDEVICE* GetMidiTriggerInputPort(short unit) {
    ONE_MIDI_TRIGGER* t = Unit(unit);
    return t ? &t->inputPort : nullptr;
}

SERIALDEVICE* GetMidiTriggerOutputPort(short unit) {
    ONE_MIDI_TRIGGER* t = Unit(unit);
    return t ? &t->outputPort : nullptr;
}

// The texts of the returned cue belong to the caller, who has to release them with
// DeleteTheSeqCue. A bad instance or slot gives an empty cue.
THE_SEQ_CUE CopyMidiTriggerCue(short unit, int slot) {
    THE_SEQ_CUE copy{};
    ONE_MIDI_TRIGGER* t = Unit(unit);
    if (t == nullptr || slot < 0 || slot >= kTriggerSlots) return copy;
    std::lock_guard<std::mutex> hold(t->lock);
    ReplaceCue(copy, t->slots[static_cast<size_t>(slot)].cue);
    return copy;
}

std::string MidiTriggerLastMessageText(short unit) {
    ONE_MIDI_TRIGGER* t = Unit(unit);
    if (t == nullptr) return {};
    MIDICOMMAND c{};
    {
        // Locked just for the copy, so that the fields shown come from one message and the input
        // side is not held up by the formatting.
        std::lock_guard<std::mutex> hold(t->lock);
        c = t->lastCommand;
    }
    char text[64] = "";
    switch (c.kind) {
        case kMidiNoteOn: std::snprintf(text, sizeof text, "Note On  Ch%d %d %d ", c.channel + 1, c.data1, c.data2); break;
        case kMidiNoteOff: std::snprintf(text, sizeof text, "Note Off Ch%d %d %d ", c.channel + 1, c.data1, c.data2); break;
        case kMidiProgramChange: std::snprintf(text, sizeof text, "PC Ch%d %d ", c.channel + 1, c.data1); break;
        case kMidiControlChange: std::snprintf(text, sizeof text, "Cont  Ch%d %d %d ", c.channel + 1, c.data1, c.data2); break;
        default: break;
    }
    return text;
}

short GetNumMidiTriggers() { return numMidi.load(); }

void InitMidiTriggers() {
    const short n = ControlPanelInstanceCount(kMidiTriggerPanelKind, kMaxMidiTriggers);
    // With no instances asked for, neither the device nor the show-file list is registered.
    if (n == 0) return;
    for (short unit = 0; unit < n; ++unit) {
        ONE_MIDI_TRIGGER& t = TheMidiTrigger[static_cast<size_t>(unit)];
        t.inputPort.DeviceType = 3;
        t.outputPort.DeviceType = 4;
        t.outputPort.flags |= 0x100;
    }
    // Published after the ports are set up, because from here on Unit hands the instances out; it
    // also has to precede the registration and the panels below, which may ask for them.
    numMidi.store(n);
    CONTROL_DEVICE record{};
    record.ControlOut = MidiTriggerDeviceOutput;
    record.CommandString = MidiTriggerCommandString;
    record.DeviceString = MidiTriggerDeviceString;
    record.EditType = EditMidiTriggerCueCell;
    record.InputProcess = MidiTriggerInput;
    record.NewInputParse = MidiTriggerNewInputParse;
    record.DeviceMessages = MidiTriggerMessages;
    record.window = MidiPanelRowWindow(kMidiTriggerPanelDialog);  // its rows in the devices window
    record.commandCount = 4;
    RegisterDeviceWithUnits(kMidiTriggerDevice, &record, n);
    OpenMidiTriggerPanels(n);
    // A second call renews the device record and the panels but must not register the list or add
    // its nodes again, or the instances would appear twice in the section.
    if (!gListRegistered) {
        gListRegistered = true;
        RegisterLoadSaveDataList(&TheDefaultTriggerLinkedList);
        for (int16_t unit = 0; unit < n; ++unit) AddNode(1, 0, &TheDefaultTriggerLinkedList, &unit);
    }
}

short MakeMidiTriggerWindow() {
    return RegisterControlPanel(kMidiTriggerPanelKind, kMaxMidiTriggers, "Midi Trigger# #Midi#For triggering Quorla from midi",
                                InitMidiTriggers);
}

void ResetMidiTriggersForTests(short count) {
    // Goes over the whole array, not just the instances in use, so nothing is left over when a
    // later count is larger. The ports are not reset.
    for (ONE_MIDI_TRIGGER& t : TheMidiTrigger) {
        std::lock_guard<std::mutex> hold(t.lock);
        for (MIDI_TRIGGER_SLOT& s : t.slots) {
            // The cue's texts have to be freed before the slot is overwritten, since the
            // assignment would lose the pointers to them.
            DeleteTheSeqCue(&s.cue);
            s = MIDI_TRIGGER_SLOT{};
        }
        t.lastCommand = MIDICOMMAND{};
    }
    numMidi.store(count < 0 ? 0 : (count > kMaxMidiTriggers ? kMaxMidiTriggers : count));
}

}  // namespace orv
