// The cue-list cell editors of the MSC, machine control, MIDI time code reader, SMPTE reader and
// MIDI trigger cues: the device cell chooses the instance, the command cell the command (its
// left part) or the command's data (its right part): an MSC cue number, list or SET pair, a
// FIRE macro, a Locate or zero time, a trigger slot. What a person would otherwise have to type
// into the show file.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/util.h"
#include "devices/framework/device_lists.h"
#include "devices/midi/midi_panels.h"
#include "devices/midi/midi_trigger.h"
#include "devices/midi/mmc_device.h"
#include "devices/midi/msc_device.h"
#include "devices/midi/msc_messages.h"
#include "devices/midi/mtc_reader.h"
#include "devices/midi/smpte_reader.h"
#include "platform/toolbox/toolbox.h"
#include "shell/window/Alerts.h"
#include "shell/window/DialogFilters.h"
#include "shell/window/DialogItems.h"
#include "shell/window/TimecodeEditors.h"

namespace orv {

namespace {

// The MSC and machine control command cells: the name in their first 55 points, the data after
// it.
constexpr short kMSCDataFrom = 55;
constexpr short kMMCDataFrom = 55;
// The timecode readers' command cells: the name in a 120-point column, the data in the next.
constexpr short kDataFrom = 120;
// The MIDI trigger's command cell: the name in an 80-point column, the slot in the next 40.
constexpr short kTriggerSlotFrom = 80;
constexpr short kTriggerSlotWidth = 40;

Rect From(const Rect& cell, short from) {
    Rect r = cell;
    r.left = static_cast<short>(cell.left + from < cell.right ? cell.left + from : cell.left);
    return r;
}

Rect Upto(const Rect& cell, short to) {
    Rect r = cell;
    if (cell.left + to < cell.right) r.right = static_cast<short>(cell.left + to);
    return r;
}

// The in-place timecode editor on a cue time; true when it changed the time.
bool EditTime(ENCODED_SMPTE_FRAME* t, Rect part) {
    SMPTE_FIELDS f{t->hours, t->mins, t->secs, t->frames};
    const SMPTE_FIELDS before = f;
    NewEditSMPTENumber(&f, 0, 46, &part);
    if (f.hours == before.hours && f.mins == before.mins && f.secs == before.secs && f.frames == before.frames) return false;
    *t = ENCODED_SMPTE_FRAME{f.hours, f.mins, f.secs, f.frames};
    return true;
}

// A pop-up of "<prefix> 1" .. "<prefix> count" over the cell, the cue's unit marked; the unit
// chosen, or -1.
short ChooseUnit(const char* prefix, short count, short current, Rect cell) {
    std::vector<std::string> items;
    for (short i = 1; i <= count; ++i) items.push_back(std::string(prefix) + " " + std::to_string(i));
    if (items.empty()) return -1;
    const short chosen = PopUpMidiChoice(items, static_cast<short>(current + 1), cell);
    return chosen >= 1 && chosen <= count ? static_cast<short>(chosen - 1) : -1;
}

short CommandPopUp(short message, THE_SEQ_CUE* cue, Rect part) {
    return EditCommandFromCommandList(cue, &part, message == 8 ? 1 : 0, 0) != 0 ? 1 : 0;
}

// The "Edit MSC Cue" dialog's items.
enum : short {
    kCueDialogOK = 1,
    kCueDialogTitle = 2,
    kCueDialogNumber = 3,
    kCueDialogCancel = 7,
    kCueDialogList = 10,
    kCueDialogPath = 12,
};

// Typed characters: the number field takes digits, '.' and the spaces that part number, list and
// path; the list and path fields digits and '.'.
NUMTEXTDEF sMSCCuePath{{nullptr, kNumberTextRule, kCueDialogPath, 0}, 1};
NUMTEXTDEF sMSCCueList{{&sMSCCuePath.rule, kNumberTextRule, kCueDialogList, 0}, 1};
NUMTEXTDEF sMSCCue{{&sMSCCueList.rule, kNumberTextRule, kCueDialogNumber, 0}, 1 | 2};

// The list dialog: OK (1), Cancel (2), the list (3), which takes what the cue number field takes.
NUMTEXTDEF sMSCList{{nullptr, kNumberTextRule, 3, 0}, 1 | 2};
// The SET dialog: OK (1), Cancel (7), the control number (4) and its value (5), digits only.
enum : short { kSetDialogOK = 1, kSetDialogTitle = 2, kSetDialogControl = 4, kSetDialogValue = 5, kSetDialogCancel = 7 };
NUMTEXTDEF sMSCSetValue{{nullptr, kNumberTextRule, kSetDialogValue, 0}, 0};
NUMTEXTDEF sMSCSet{{&sMSCSetValue.rule, kNumberTextRule, kSetDialogControl, 0}, 0};

// A dialog of this file opened in front, its text rules attached; null without the toolkit.
DialogPtr OpenDataDialog(short id, TEXTRULE* rules) {
    if (platform::FindDialogTemplate(id) == nullptr) return nullptr;
    DialogPtr d = LOADDIALOG(id, nullptr, -1);
    if (d == nullptr) return nullptr;
    d->appModal = true;
    d->Show();
    d->Select();
    InstallCustomTextHandler(0, d, rules);
    return d;
}

// One modal wait; a closed window or a quit counts as `cancel`, and so does `escape` (the item
// the common dialog keys answer for Escape, where the dialog has no Cancel there).
short WaitForItem(DialogPtr d, short escape, short cancel) {
    const short item = RunDialogModal(d, FilterProcUPP);
    if (platform::QuitRequested() || !platform::WindowAlive(d) || item == escape) return cancel;
    return item;
}

std::string ItemText(DialogPtr d, short item) {
    char text[kDialogTextBuffer] = {};
    GetDialogCText(d, item, false, text);
    return text;
}

short EditMSCData(THE_SEQ_CUE* cue, Rect part) {
    const short command = cue->Command;
    if (IsMSCCueCommand(command)) return DoChangeMSCCueDialog(cue) != 0 ? 1 : 0;
    if (IsMSCListCommand(command)) return EditMSCList(cue);
    if (command == kMSCSet) return MSCSetDialog(cue);
    if (command == kMSCFire) {
        long macro = cue->Data2;
        if (EditNumberWithLimits(0, &macro, &part, 0, 127) != 1 || macro == cue->Data2) return 0;
        cue->Data2 = static_cast<int16_t>(macro);
        return 4;
    }
    return 0;
}

}  // namespace

short DoChangeMSCCueDialog(THE_SEQ_CUE* cue) {
    if (cue == nullptr || platform::FindDialogTemplate(kMSCCueDialog) == nullptr) return 0;
    DialogPtr d = LOADDIALOG(kMSCCueDialog, nullptr, -1);
    if (d == nullptr) return 0;
    platform::PortSaver keep;
    platform::SetCurrentPort(&d->GetPort());
    d->appModal = true;
    char *number = nullptr, *list = nullptr, *path = nullptr;
    ParseMSCCueListPath(cue->Macro_s, &number, &list, &path);
    SetDialogCText(d, kCueDialogTitle, "Edit MSC Cue");
    SetDialogCText(d, kCueDialogNumber, number ? number : "");
    SetDialogCText(d, kCueDialogList, list ? list : "");
    SetDialogCText(d, kCueDialogPath, path ? path : "");
    FreeString(number);
    FreeString(list);
    FreeString(path);
    d->Show();
    d->Select();
    SetDefaultEditText(d, kCueDialogNumber);
    InstallCustomTextHandler(0, d, &sMSCCue.rule);
    short item = 0;
    for (;;) {
        item = RunDialogModal(d, FilterProcUPP);
        if (platform::QuitRequested() || !platform::WindowAlive(d)) item = kCueDialogCancel;
        // The common dialog keys answer 2 for Escape: here the title, so Cancel.
        if (item == kCueDialogTitle) item = kCueDialogCancel;
        if (item == kCueDialogOK || item == kCueDialogCancel) break;
    }
    short changed = 0;
    if (item == kCueDialogOK) {
        ApplyMSCCueDialog(cue, ItemText(d, kCueDialogNumber).c_str(), ItemText(d, kCueDialogList).c_str(),
                          ItemText(d, kCueDialogPath).c_str());
        changed = 1;
    }
    if (platform::WindowAlive(d)) platform::DisposeToolboxWindow(d);
    return changed;
}

short EditMSCList(THE_SEQ_CUE* cue) {
    if (cue == nullptr) return 0;
    DialogPtr d = OpenDataDialog(kMSCListDialog, &sMSCList.rule);
    if (d == nullptr) return 0;
    platform::PortSaver keep;
    platform::SetCurrentPort(&d->GetPort());
    SetDialogCText(d, 3, cue->Macro_s ? cue->Macro_s : "");
    SetDefaultEditText(d, 3);
    short item = 0;
    while (item != 1 && item != 2) item = WaitForItem(d, 0, 2);
    short changed = 0;
    if (item == 1) {
        const std::string list = ItemText(d, 3);
        FreeString(cue->Macro_s);
        cue->Macro_s = list.empty() ? nullptr : mystrdup(list.c_str());
        changed = 1;
    }
    if (platform::WindowAlive(d)) platform::DisposeToolboxWindow(d);
    return changed;
}

short MSCSetDialog(THE_SEQ_CUE* cue) {
    if (cue == nullptr) return 0;
    DialogPtr d = OpenDataDialog(kMSCSetDialog, &sMSCSet.rule);
    if (d == nullptr) return 0;
    platform::PortSaver keep;
    platform::SetCurrentPort(&d->GetPort());
    const auto* set = static_cast<const MSC_SETPARAMETER*>(cue->SpecialCueData);
    SetDialogCText(d, kSetDialogControl, std::to_string(set ? set->control : 0).c_str());
    SetDialogCText(d, kSetDialogValue, std::to_string(set ? set->value : 0).c_str());
    SetDefaultEditText(d, kSetDialogControl);
    short changed = 0;
    for (;;) {
        const short item = WaitForItem(d, kSetDialogTitle, kSetDialogCancel);
        if (item == kSetDialogCancel) break;
        if (item != kSetDialogOK) continue;
        // Both numbers must read, each 0 to 16383; else the dialog stays, the wrong one selected.
        long numbers[2] = {0, 0};
        short wrong = 0;
        const short fields[2] = {kSetDialogControl, kSetDialogValue};
        for (int i = 0; i < 2 && wrong == 0; ++i) {
            const std::string text = ItemText(d, fields[i]);
            char* end = nullptr;
            numbers[i] = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || end == text.c_str() || numbers[i] < 0 || numbers[i] > 16383) wrong = fields[i];
        }
        if (wrong != 0) {
            SetDefaultEditText(d, wrong);
            continue;
        }
        changed = ApplyMSCSetDialog(cue, numbers[0], numbers[1]) ? 1 : 0;
        break;
    }
    if (platform::WindowAlive(d)) platform::DisposeToolboxWindow(d);
    return changed;
}

short EditMSCCueCell(short message, THE_SEQ_CUE* cue, void* rect) {
    if (cue == nullptr || rect == nullptr) return 0;
    const Rect cell = *static_cast<Rect*>(rect);
    if (message == 1 || message == 7) {
        const std::vector<std::string> items = MSCDevicePopUpItems();
        short marked = 0;
        for (short unit = 0; unit < static_cast<short>(items.size()); ++unit)
            if (const ONE_MSC_DEVICE* d = GetMSCDevice(unit); d != nullptr && d->deviceID == cue->DeviceID && marked == 0)
                marked = static_cast<short>(unit + 1);
        const short chosen = PopUpMidiChoice(items, marked, cell);
        if (chosen < 1 || chosen > static_cast<short>(items.size())) return 0;
        return ChooseMSCDeviceForCue(cue, static_cast<short>(chosen - 1), message == 7);
    }
    if (message != 2 && message != 8) return 0;
    if (MidiCellClickOffset(cell) < kMSCDataFrom) return CommandPopUp(message, cue, Upto(cell, kMSCDataFrom));
    return EditMSCData(cue, From(cell, kMSCDataFrom));
}

short EditMMCCueCell(short message, THE_SEQ_CUE* cue, void* rect) {
    if (cue == nullptr || rect == nullptr) return 0;
    const Rect cell = *static_cast<Rect*>(rect);
    if (message == 1 || message == 7) {
        const short unit = ChooseUnit("MMC", GetNumMMC(), cue->DeviceID, cell);
        if (unit < 0 || unit == cue->DeviceID) return 0;
        cue->DeviceID = unit;
        return 1;
    }
    if (message == 5) return cue->Command == kMMCLocate ? 1 : 0;  // its time is the Locate's
    if (message != 2 && message != 8) return 0;
    // More than 54 points into the cell: a Locate's time; else the command list over the name.
    if (MidiCellClickOffset(cell) < kMMCDataFrom) return CommandPopUp(message, cue, Upto(cell, kMMCDataFrom));
    return cue->Command == kMMCLocate && EditTime(&cue->CueEnd, From(cell, kMMCDataFrom)) ? 1 : 0;
}

short EditMTCReaderCueCell(short message, THE_SEQ_CUE* cue, void* rect) {
    if (cue == nullptr || rect == nullptr) return 0;
    const Rect cell = *static_cast<Rect*>(rect);
    if (message == 1 || message == 7) {
        const short unit = ChooseUnit("MTC", GetNumOpcode(), cue->DeviceID, cell);
        if (unit < 0 || unit == cue->DeviceID) return 0;
        cue->DeviceID = unit;
        return 1;
    }
    if (message != 2 && message != 8) return 0;
    // "Zero time": the time in the right part of the cell; its name part has nothing to choose.
    if (MidiCellClickOffset(cell) < kDataFrom || cue->Command != kMTCZeroTimeCommand) return 0;
    return EditTime(&cue->CueEnd, From(cell, kDataFrom)) ? 1 : 0;
}

short EditSMPTEReaderCueCell(short message, THE_SEQ_CUE* cue, void* rect) {
    if (cue == nullptr || rect == nullptr) return 0;
    const Rect cell = *static_cast<Rect*>(rect);
    if (message != 2 && message != 8) return 0;
    if (MidiCellClickOffset(cell) < kDataFrom) return CommandPopUp(message, cue, Upto(cell, kDataFrom));
    // "L Zero time" and "R Zero time" carry the zero time of their channel.
    if (cue->Command != 2 && cue->Command != 3) return 0;
    return EditTime(&cue->CueEnd, From(cell, kDataFrom)) ? 1 : 0;
}

short EditMidiTriggerCueCell(short message, THE_SEQ_CUE* cue, void* rect) {
    if (cue == nullptr || rect == nullptr) return 0;
    const Rect cell = *static_cast<Rect*>(rect);
    if (message == 1 || message == 7) {
        const short unit = ChooseUnit("Midi Trigger", GetNumMidiTriggers(), cue->DeviceID, cell);
        if (unit < 0 || unit == cue->DeviceID) return 0;
        cue->DeviceID = unit;
        return 1;
    }
    if (message != 2 && message != 8) return 0;
    if (MidiCellClickOffset(cell) < kTriggerSlotFrom)
        return CommandPopUp(message, cue, Upto(cell, kTriggerSlotFrom));
    // The trigger slot the cue sets, in the 40 points after the name.
    const short slot =
        ChooseUnit("Trigger", kTriggerSlots, cue->Data1, Upto(From(cell, kTriggerSlotFrom), kTriggerSlotWidth));
    if (slot < 0 || slot == cue->Data1) return 0;
    cue->Data1 = slot;
    return 1;
}

}  // namespace orv
