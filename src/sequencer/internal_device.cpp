/*
 * Implements the internal device, whose cues control cue lists, clocks, key patches, windows,
 * mouse and keyboard. InitInternalDevice registers the functions; InternalControl then runs each
 * fired cue. List commands act at once, while window and input commands go into a fixed pool that
 * InternalNullProcess empties on the main thread. The string functions supply the texts of a cue's
 * columns, and InternalEditType edits the cue through menus and dialogs. During an auto-locate,
 * the commands that start, stop or open a named list or jump to a cue are skipped.
 */
#include "sequencer/internal_device.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "core/folders.h"
#include "core/util.h"
#include "devices/framework/device_lists.h"
#include "devices/framework/device_table.h"
#include "platform/toolbox/toolbox.h"
#include "sequencer/cuelist_window.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/key_patches.h"
#include "sequencer/playbar.h"
#include "sequencer/seams.h"
#include "sequencer/tracklist.h"
#include "shell/window/GridList.h"
#include "shell/window/Menus.h"
#include "shell/window/TimecodeEditors.h"

namespace orv {
namespace {

constexpr short kEmptyPanelDevice = 88;
constexpr short kRecordButton = 19;

// Written by InternalAutoLocate and read by InternalControl. Plain play, stop, set-time and
// set-clock commands ignore it.
std::atomic<bool> gAutoLocating{false};

// The pool of window, mouse and keyboard commands on their way to the main thread. Fixed size,
// no allocation on the tick; the texts of a queued cue are not carried (no command needs them
// and the cue's owner may free them meanwhile).
struct CommandPool {
    // Guards all the fields below; Queue and Take hold it just for the copy of one cue.
    std::mutex lock;
    std::array<THE_SEQ_CUE, kInternalBufferCues> cues{};
    // Index of the oldest waiting cue. The waiting cues are the `count` slots from here on,
    // wrapping at the end of the array.
    int head = 0;
    int count = 0;
    uint64_t dropped = 0;
    uint64_t run = 0;
};
CommandPool& Pool() {
    static CommandPool pool;
    return pool;
}

void Queue(const THE_SEQ_CUE* cue) {
    CommandPool& p = Pool();
    std::lock_guard<std::mutex> hold(p.lock);
    // When the pool is full the new cue is dropped and counted, and the cues already waiting keep
    // their order.
    if (p.count == kInternalBufferCues) {
        ++p.dropped;
        return;
    }
    THE_SEQ_CUE copy = *cue;
    // The assignment above copied the pointers too. A pointer member added to THE_SEQ_CUE has to
    // be cleared here as well, or the main thread could follow it after its owner freed it.
    copy.CueNumber = copy.Comment = copy.Macro_s = copy.Macro2_s = copy.Macro3_s = nullptr;
    copy.SpecialCueData = nullptr;
    copy.InputRange = nullptr;
    copy.ScratchPort = nullptr;
    // With `head` on the last slot and one cue waiting, head + count equals the pool size and the
    // remainder puts the new cue in slot 0.
    p.cues[static_cast<std::size_t>((p.head + p.count) % kInternalBufferCues)] = copy;
    ++p.count;
}

// Hands out the oldest cue first; false means the pool is empty and `out` is untouched.
bool Take(THE_SEQ_CUE* out) {
    CommandPool& p = Pool();
    std::lock_guard<std::mutex> hold(p.lock);
    if (p.count == 0)
        return false;
    *out = p.cues[static_cast<std::size_t>(p.head)];
    p.head = (p.head + 1) % kInternalBufferCues;
    --p.count;
    ++p.run;
    return true;
}

bool HasText(const char* s) { return s != nullptr && s[0] != '\0'; }

// The list the cue acts on: the one named by Macro_s, else the list firing it, else the current
// cue list. A name that matches no list gives none.
TRACK_DEF* TargetList(const THE_SEQ_CUE* cue) {
    // Callers hold the sequencer mutex from this lookup until they have finished with the returned
    // list.
    if (HasText(cue->Macro_s))
        return FindSequence(0, cue->Macro_s, nullptr);
    if (TRACK_DEF* firing = GetTrackPlayingThisCue())
        return firing;
    return GetCurrentCueListTrack();
}

void Play(const THE_SEQ_CUE* cue) {
    SeqLock lock(SequencerMutex());
    TRACK_DEF* list = TargetList(cue);
    if (list == nullptr)
        return;
    // A list with an editable time of its own is simply started, or for the play-or-stop command
    // stopped when it is in any state but stopped.
    if (GetEditableCurrentTime(list) != nullptr) {
        if (cue->Command == kInternalPlayOrStop && list->PlayingState != kTrackStopped)
            SetTrackPlayingState(list, kTrackStopped);
        else
            SetTrackPlayingState(list, kTrackPlaying);
        return;
    }
    // A list without such a time is stepped when it is already playing or its next cue is a wait,
    // and is set to playing in either case. The play-or-stop command therefore does not stop a
    // list of this kind.
    if (list->PlayingState == kTrackPlaying || (list->NextCue != nullptr && ISWAITCOMMAND(NodeCue(list->NextCue))))
        StepSequence(list, 3, nullptr);
    SetTrackPlayingState(list, kTrackPlaying);
}

// Returns 0 only when the jump succeeded inside the list that fired the cue (or the current list
// when none is firing). A jump in another list, a failed search and a cue without a target number
// all return 1.
short GotoCue(const THE_SEQ_CUE* cue) {
    SeqLock lock(SequencerMutex());
    TRACK_DEF* own = GetTrackPlayingThisCue();
    if (own == nullptr)
        own = GetCurrentCueListTrack();
    TRACK_DEF* named = HasText(cue->Macro_s) ? FindSequence(0, cue->Macro_s, nullptr) : nullptr;
    if (HasText(cue->Macro2_s)) {
        // A missing or unknown list name falls back to the current cue list, even when another
        // list is firing the cue. This differs from TargetList, which gives no list for an unknown
        // name and prefers the firing one.
        TRACK_DEF* where = named != nullptr ? named : GetCurrentCueListTrack();
        if (where != nullptr &&
            FindLXCue(cue->Command == kInternalGotoCue ? 0 : 1, where, cue->Macro2_s, nullptr) != 0)
            return where == own ? 0 : 1;
        return 1;
    }
    // Without a cue number, play-at-cue just starts the named list where it stands, and goto does
    // nothing.
    if (cue->Command == kInternalPlayAtCue && named != nullptr)
        SetTrackPlayingState(named, kTrackPlaying);
    return 1;
}

// An empty result marks a command without a fixed name, and InternalCommandString then leaves its
// buffer alone.
const char* CommandName(int16_t command) {
    switch (command) {
        case kInternalBeep: return "Beep";
        case kInternalBlank: return "Blank Cue";
        case kInternalStop: return "Stop";
        case kInternalRecord: return "Record";
        case kInternalPlay: return "Play";
        case kInternalGotoCue: return "Goto Cue";
        case kInternalPlayAtCue: return "Play At Cue";
        case kInternalSetTime: return "Set Time";
        case kInternalSetClock: return "Set Clock";
        case kInternalOpen: return "Open";
        default: return "";
    }
}

// The family of a command, as the device column shows it outside row drawing.
enum class Family { CueList, CueListNamed, Sound, Internal, Blank, Keyboard, Window, Mouse };
Family FamilyOf(int16_t command) {
    switch (command) {
        case 1: case 2: case 14: case 15: case 16: case 17: case 18: case 19: case 20: case 21: case 32:
        case 39:
            return Family::CueListNamed;
        case 3: case 4: case 5: return Family::Sound;
        case 9: return Family::Blank;
        case 10: case 11: return Family::CueList;
        case 22: case 29: return Family::Keyboard;
        case 23: case 24: case 30: case 31: return Family::Window;
        case 25: case 26: case 27: case 28: return Family::Mouse;
        default: return Family::Internal;
    }
}

// The buffer needs at least 31 bytes, as a title is cut to 30 characters and a NUL.
void WindowText(int16_t id, char* buffer) {
    const std::string title = WindowsSeam().WindowMenuText(id);
    if (title.empty())
        std::strcpy(buffer, "Window not Enabled");
    else
        std::snprintf(buffer, 31, "%s", title.c_str());
}

// The event takes the pointer's position at the moment of posting, so a move that ran earlier in
// the pool decides where a later click lands.
void PostMouse(short what) {
    platform::TbEvent e;
    e.what = what;
    e.when = platform::Ticks();
    e.where = platform::MouseGlobal();
    e.modifiers = what == platform::kEvMouseUp ? platform::kModButtonUp : 0;
    platform::PostToolboxEvent(e);
}

void PostSpaceKey(short what) {
    platform::TbEvent e;
    e.what = what;
    e.message = 0x3120;  // key code 49, character 32: the space bar
    e.when = platform::Ticks();
    e.where = platform::MouseGlobal();
    e.modifiers = platform::kModButtonUp;
    platform::PostToolboxEvent(e);
}

// The old string is freed before the new one is copied, so `text` must not be the string already
// in the slot. An empty text is stored as null, which HasText treats alike.
void SetText(char** slot, const char* text) {
    FreeString(*slot);
    *slot = HasText(text) ? mystrdup(text) : nullptr;
}

}  // namespace

// A wait is either the wait-point flag on a cue of any device or the internal wait command. A
// disabled cue does not count, whatever its flags or command.
int16_t ISWAITCOMMAND(const THE_SEQ_CUE* cue) {
    if (cue == nullptr || (cue->Flags & kCueDisabled) != 0)
        return 0;
    return ((cue->Flags & kCueWaitPoint) != 0 ||
            (cue->DeviceType == kInternalDeviceNumber && cue->Command == kInternalWait))
               ? 1
               : 0;
}

// Matches kInternalPlay alone; the play-or-stop command is not counted.
int16_t ISPLAYCOMMAND(const THE_SEQ_CUE* cue) {
    return cue != nullptr && (cue->Flags & kCueDisabled) == 0 && cue->DeviceType == kInternalDeviceNumber &&
                   cue->Command == kInternalPlay
               ? 1
               : 0;
}

bool IsInternalAutoLocating() { return gAutoLocating.load(); }

// Operation 0 begins locating and 1 ends it; other values leave the flag as it is.
void InternalAutoLocate(short op) {
    if (op == 0)
        gAutoLocating.store(true);
    else if (op == 1)
        gAutoLocating.store(false);
}

// Returns 1 for everything except a goto or play-at-cue that moved its own list, where GotoCue
// returns 0. A null cue also gives 1.
short InternalControl(THE_SEQ_CUE* cue) {
    if (cue == nullptr)
        return 1;
    const bool locating = IsInternalAutoLocating();
    switch (cue->Command) {
        case kInternalStartList:
            if (!locating)
                FindSequence(2, cue->Macro_s, nullptr);
            break;
        case kInternalSwitchList:
        case kInternalOpen:
            if (!locating)
                FindSequence(1, cue->Macro_s, cue);
            break;
        case kInternalStop: {
            SeqLock lock(SequencerMutex());
            if (TRACK_DEF* list = TargetList(cue))
                SetTrackPlayingState(list, kTrackStopped);
            break;
        }
        case kInternalRecord:
            PlayBarButtonPress(kRecordButton);
            break;
        case kInternalPlay:
        case kInternalPlayOrStop:
            Play(cue);
            break;
        case kInternalGotoCue:
        case kInternalPlayAtCue:
            // While locating, the jump is skipped and answered with 1, the same value as a jump
            // that left the firing list alone.
            return locating ? 1 : GotoCue(cue);
        case kInternalStopList:
            if (!locating)
                FindSequence(3, cue->Macro_s, nullptr);
            break;
        // The time to set is kept in the cue's CueEnd field, which InternalEditType edits for this
        // command.
        case kInternalSetTime: {
            SeqLock lock(SequencerMutex());
            if (TRACK_DEF* list = TargetList(cue))
                SetEditableCurrentTime(list, &cue->CueEnd);
            break;
        }
        case kInternalSetClock: {
            SeqLock lock(SequencerMutex());
            if (TRACK_DEF* list = TargetList(cue))
                list->ClockSource = cue->Data1;
            break;
        }
        case kInternalOpenKeyPatch:
            CommandOpenKeyPatch(cue->Macro_s);
            break;
        // Input and window commands go to the main thread: the tick never touches the toolkit.
        case 23: case 24: case 25: case 26: case 27: case 28: case 29: case 30: case 31:
        case 34: case 35: case 36:
            Queue(cue);
            break;
        default:
            break;
    }
    return 1;
}

// The buffer is left unchanged for a command without a name, so the caller must put a valid string
// in it beforehand.
char* InternalCommandString(THE_SEQ_CUE* cue, char* buffer) {
    if (cue == nullptr || buffer == nullptr)
        return buffer;
    const char* name = CommandName(cue->Command);
    if (name[0] != '\0')
        std::strcpy(buffer, name);
    return buffer;
}

char* InternalSubCommandString(THE_SEQ_CUE* cue, char* buffer) {
    if (cue == nullptr || buffer == nullptr)
        return buffer;
    // Cleared first so that commands without a sub-command text give an empty string instead of
    // the caller's old contents.
    buffer[0] = '\0';
    auto textOr = [&](const char* fallback) { std::snprintf(buffer, 256, "%s", HasText(cue->Macro_s) ? cue->Macro_s : fallback); };
    switch (cue->Command) {
        case kInternalSound: textOr("no sound"); break;
        case kInternalSwitchList: textOr("no CueList"); break;
        case kInternalOpenKeyPatch: textOr("no keypatch"); break;
        case 23: case 24: case kInternalMouseMoveTo: WindowText(cue->Data1, buffer); break;
        case kInternalMoveWindow:
        case kInternalSizeWindow:
            if (WindowsSeam().WindowMenuText(cue->Data1).empty())
                std::strcpy(buffer, "Window not Enabled");
            else
                std::snprintf(buffer, 64, "IP Event %lx", static_cast<unsigned long>(static_cast<uint32_t>(cue->lData5)));
            break;
        case kInternalIPEvent:
            // The cast to 32 bits comes before the widening, so a negative value is not
            // sign-extended: -1 shows as ffffffff on every platform.
            std::snprintf(buffer, 64, "IP Event %lx", static_cast<unsigned long>(static_cast<uint32_t>(cue->lData5)));
            break;
        default: break;
    }
    return buffer;
}

char* InternalDeviceString(THE_SEQ_CUE* cue, char* buffer) {
    if (cue == nullptr || buffer == nullptr)
        return buffer;
    switch (FamilyOf(cue->Command)) {
        case Family::CueListNamed:
            std::snprintf(buffer, 256, "Cue List %s", HasText(cue->Macro_s) ? cue->Macro_s : "current CueList");
            break;
        case Family::CueList: std::strcpy(buffer, "Cue List"); break;
        case Family::Sound: std::strcpy(buffer, "Sound"); break;
        case Family::Blank: std::strcpy(buffer, "Blank Cue"); break;
        case Family::Keyboard: std::strcpy(buffer, "Keyboard"); break;
        case Family::Window: std::strcpy(buffer, "Window"); break;
        case Family::Mouse: std::strcpy(buffer, "Mouse"); break;
        case Family::Internal: std::strcpy(buffer, "Internal"); break;
    }
    return buffer;
}

// Operations 1 and 7 edit the target list, 2 and 8 the command cell, 3 and 9 the sub-command, and
// 4 fixes up a cue that was just copied. A result of 4 reports a change and 0 none, though the
// command list and the window dialog pass on their own results.
short InternalEditType(short op, THE_SEQ_CUE* cue, void* rect) {
    if (cue == nullptr)
        return 0;
    auto* cell = static_cast<Rect*>(rect);
    short result = 0;
    switch (op) {
        case 1:
        case 7:
            // The target cue list of the list commands.
            switch (cue->Command) {
                // Keep these commands the same as those in InternalSetTargetList, which sets the
                // same field without a menu.
                case 2: case 10: case 14: case 16: case 17: case 18: case 19: case 20: case 21: case 32:
                    result = EditSeqNoDialogueOrCueMenu(cue, cell) != 0 ? 4 : 0;
                    break;
                default:
                    break;
            }
            break;
        case 2:
        case 8: {
            // Left of 85 pixels the command pop-up; from there the command's own value.
            bool right = false;
            // Without a cell, a current port or its window the click cannot be placed, and the
            // command pop-up is used. Hence `cell` is not null wherever `right` is true.
            if (cell != nullptr && platform::CurrentPort() != nullptr && platform::CurrentPort()->Owner() != nullptr) {
                const platform::TbPoint at = platform::CurrentPort()->Owner()->ToLocal(platform::MouseGlobal());
                // For a cell starting at 200, a click at 284 opens the command pop-up and one at
                // 285 edits the value.
                right = at.h >= cell->left + 85;
            }
            if (!right) {
                result = EditCommandFromCommandList(cue, rect, op == 8 ? 1 : 0, 0);
                break;
            }
            Rect part = *cell;
            part.left = static_cast<short>(cell->left + 85);
            if (cue->Command == kInternalGotoCue || cue->Command == kInternalPlayAtCue) {
                result = EditLXRefDialogueOrCueMenu(cue, &part) != 0 ? 4 : 0;
            } else if (cue->Command == kInternalSound) {
                // The cue list has no sub-command column: the sound and the switch-list options
                // are edited from the right part of the command cell too.
                result = FixedPullDownMenu(nullptr, cue, &part, &EditSound) != 0 ? 4 : 0;
            } else if (cue->Command == kInternalSwitchList) {
                result = LinkSequenceDialog(cue) != 0 ? 4 : 0;
            } else if (cue->Command == kInternalSetTime) {
                Rect field = *cell;
                // The time field is 46 pixels wide and starts 89 into the cell, so a cell at 200
                // gives a field from 289 to 335.
                field.left = static_cast<short>(cell->left + 89);
                field.right = static_cast<short>(field.left + 46);
                SMPTE_FIELDS t{cue->CueEnd.hours, cue->CueEnd.mins, cue->CueEnd.secs, cue->CueEnd.frames};
                NewEditSMPTENumber(&t, 0, 46, &field);
                cue->CueEnd = ENCODED_SMPTE_FRAME{t.hours, t.mins, t.secs, t.frames};
                // Reported as changed even when the time is the same, because the editor's outcome
                // is not examined.
                result = 4;
            } else if (cue->Command == kInternalSetClock) {
                const std::vector<ClockMenuItem>& items = SetupClockSourceMenu();
                MenuHandle menu = platform::NewMenu(kTemporaryPullDownMenuID, "Clock");
                short current = 0;
                // Every source gets exactly one menu entry, separators included, so that a menu
                // index can be used directly as an index into `items`. Leaving out an entry would
                // shift all the choices after it.
                for (std::size_t i = 0; i < items.size(); ++i) {
                    AppendCMenuWithRefCon(items[i].source < 0 ? kAppendDisabled : kAppendLiteral, menu,
                                          items[i].source < 0 ? "-" : items[i].text.c_str(), items[i].source, 0);
                    if (items[i].source == cue->Data1) current = static_cast<short>(i);
                }
                short value = current;
                // The chosen index is checked against the list, and separators, which have a
                // negative source, are refused here too.
                if (EditSimpleMenuFromHandle(menu, &value, &part) != 0 && value >= 0 &&
                    value < static_cast<short>(items.size()) && items[static_cast<std::size_t>(value)].source >= 0) {
                    cue->Data1 = items[static_cast<std::size_t>(value)].source;
                    result = 4;
                }
                platform::DisposeMenu(menu);
            }
            break;
        }
        case 3:
        case 9:
            if (cue->Command == kInternalSound) {
                result = FixedPullDownMenu(nullptr, cue, cell, &EditSound) != 0 ? 4 : 0;
            } else if (cue->Command == kInternalSwitchList) {
                result = LinkSequenceDialog(cue) != 0 ? 4 : 0;
            } else if (cue->Command == 23 || cue->Command == 24)
                result = EditAppWindowID(cue, cell) != 0 ? 4 : 0;
            else if (cue->Command == 28 || cue->Command == 30 || cue->Command == 31)
                result = EditWindowCueDialog(cue);
            break;
        case 4:
            // A cue copied in owns its own copy of the list number.
            if (cue->Command == kInternalStartList && cue->Macro_s != nullptr) {
                // The old pointer is replaced without being freed, since it still belongs to the
                // cue that was copied from.
                cue->Macro_s = mystrdup(cue->Macro_s);
            }
            break;
        default:
            break;
    }
    ULMEditingSomethingInList(0, 4);
    return result;
}

// Returns 4 when the command takes a target list, otherwise 0 with the cue untouched. An empty
// number clears the field; commands that go through TargetList then act on the firing or current
// list.
short InternalSetTargetList(THE_SEQ_CUE* cue, const char* listNumber) {
    if (cue == nullptr)
        return 0;
    switch (cue->Command) {
        case 2: case 10: case 14: case 16: case 17: case 18: case 19: case 20: case 21: case 32:
            SetText(&cue->Macro_s, listNumber);
            return 4;
        default:
            return 0;
    }
}

short InternalSetClockSource(THE_SEQ_CUE* cue, int16_t source) {
    if (cue == nullptr || cue->Command != kInternalSetClock)
        return 0;
    cue->Data1 = source;
    return 4;
}

std::vector<std::string> SystemSoundNames() {
    // The sounds a cue can name: the files of the application folder's "Sounds" folder, then
    // those of the desktop's sound theme, each name once, without its extension.
    std::vector<std::string> names;
    const std::string folders[] = {ApplicationFolder() + "/Sounds", "/usr/share/sounds/freedesktop/stereo"};
    for (const std::string& folder : folders) {
        std::error_code ec;
        std::vector<std::string> here;
        // With the error code, a folder that is missing or cannot be opened gives an empty loop
        // instead of an exception, so the other folder is still read.
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            if (!entry.is_regular_file(ec)) continue;
            const std::string ext = entry.path().extension().string();
            // The comparison is case-sensitive, so a file ending in ".WAV" is not listed.
            if (ext != ".wav" && ext != ".aiff" && ext != ".aif" && ext != ".oga" && ext != ".ogg" && ext != ".flac")
                continue;
            here.push_back(entry.path().stem().string());
            // The limit is per folder and applies before sorting, so in a larger folder the
            // directory's own order decides which names are kept.
            if (here.size() >= 200) break;  // a menu, not a browser
        }
        // Each folder is sorted by itself, which keeps the application's sounds ahead of the
        // theme's. The search below also merges files differing only in extension: "Bell.wav" and
        // "Bell.ogg" give one "Bell".
        std::sort(here.begin(), here.end());
        for (const std::string& n : here)
            if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    }
    return names;
}

// Menu callback for choosing a sound. Operation 0 fills the static `names`, 1 supplies an item's
// text and 3 stores the choice, so 0 has to come first; the list then stays the same until the
// next 0, even if the folders change.
short EditSound(short op, PULLDOWNMENU* block) {
    static std::vector<std::string> names;
    if (block == nullptr)
        return 0;
    switch (op) {
        case 0:
            names = SystemSoundNames();
            // `count` holds the last index, not the number of items: three sounds give 2.
            block->count = static_cast<short>(names.size()) - 1;
            return names.empty() ? 0 : 1;
        case 1:
            if (block->index < 0 || block->index >= static_cast<short>(names.size()) || block->text == nullptr)
                return 0;
            std::snprintf(block->text, kPullDownTextSize, "%s", names[static_cast<std::size_t>(block->index)].c_str());
            return 1;
        case 2:
            return 0;  // no item marked
        case 3: {
            // The low 16 bits of the result are the item number counted from 1, while `names`
            // counts from 0. A result of 0x00050003 means item 3 and picks names[2]; item 0 means
            // nothing was chosen.
            const short item = static_cast<short>(block->result & 0xFFFF);
            auto* cue = static_cast<THE_SEQ_CUE*>(block->value);
            if (cue == nullptr || item < 1 || item > static_cast<short>(names.size()))
                return 0;
            InternalSetSound(cue, names[static_cast<std::size_t>(item - 1)].c_str());
            return 1;
        }
        default:
            return 0;
    }
}

short InternalSetLinkOptions(THE_SEQ_CUE* cue, const char* listNumber, int16_t first, int16_t second, int16_t third) {
    if (cue == nullptr || cue->Command != kInternalSwitchList || first < 1 || second < 1 || third < 1)
        return 0;
    SetText(&cue->Macro_s, listNumber);
    // The options count from 1 and are stored from 0, the first in the high byte and the second in
    // the low byte. First 2 and second 3 give 1 * 256 + 2 = 258; a third option of 2 gives 256 in
    // Data2.
    cue->Data1 = static_cast<int16_t>((first - 1) * 256 + (second - 1));
    cue->Data2 = static_cast<int16_t>((third - 1) * 256);
    return 4;
}

short InternalSetSound(THE_SEQ_CUE* cue, const char* name) {
    if (cue == nullptr || cue->Command != kInternalSound)
        return 0;
    SetText(&cue->Macro_s, name);
    return 4;
}

// How many values are stored depends on the command: 23 and 24 take just the window, moving or
// sizing a window also takes `a` and `b`, and the mouse move takes all three. The rest are
// ignored.
short InternalSetWindowGeometry(THE_SEQ_CUE* cue, int16_t window, int16_t a, int16_t b, int16_t c) {
    if (cue == nullptr)
        return 0;
    switch (cue->Command) {
        case 23: case 24:
            cue->Data1 = window;
            return 4;
        case kInternalMouseMoveTo:
            cue->Data1 = window;
            cue->Data2 = a;
            cue->Data3 = b;
            cue->Data4 = c;
            return 4;
        case kInternalMoveWindow:
        case kInternalSizeWindow:
            cue->Data1 = window;
            cue->Data2 = a;
            cue->Data3 = b;
            return 4;
        default:
            return 0;
    }
}

short InternalNullProcess() {
    KeyPatchNullProcess();
    THE_SEQ_CUE cue{};
    // Take releases the pool's lock before the command runs, so a command may queue another one
    // without deadlock. The loop goes on until the pool is empty and therefore also runs cues
    // queued meanwhile.
    while (Take(&cue)) {
        switch (cue.Command) {
            // A click is posted as down followed by up; the order matters to whoever reads the
            // event queue.
            case kInternalMouseClick: PostMouse(platform::kEvMouseDown); PostMouse(platform::kEvMouseUp); break;
            case kInternalMouseDown: PostMouse(platform::kEvMouseDown); break;
            case kInternalMouseUp: PostMouse(platform::kEvMouseUp); break;
            case kInternalKeyPress: PostSpaceKey(platform::kEvKeyDown); PostSpaceKey(platform::kEvKeyUp); break;
            default: WindowsSeam().RunWindowCommand(cue); break;
        }
    }
    return 0;
}

// All three numbers are read under one lock and so belong to the same moment. `run` counts cues
// taken from the pool, including one whose command is still in progress.
INTERNAL_POOL_COUNTS GetInternalPoolCounts() {
    CommandPool& p = Pool();
    std::lock_guard<std::mutex> hold(p.lock);
    return {p.count, p.dropped, p.run};
}

void ResetInternalPoolForTests() {
    CommandPool& p = Pool();
    std::lock_guard<std::mutex> hold(p.lock);
    // The old cues stay in their slots, but with a count of zero Take cannot reach them and Queue
    // overwrites them.
    p.head = p.count = 0;
    p.dropped = p.run = 0;
}

void InitInternalDevice() {
    // Value initialization leaves every member not set below null or zero. The empty panel device
    // is registered with such a record and nothing filled in.
    CONTROL_DEVICE record{};
    record.ControlOut = &InternalControl;
    record.CommandString = &InternalCommandString;
    record.SubCommandString = &InternalSubCommandString;
    record.DeviceString = &InternalDeviceString;
    record.EditType = &InternalEditType;
    record.AutoLocate = &InternalAutoLocate;
    record.NullProcess = &InternalNullProcess;
    record.commandCount = kInternalCommandCount;
    RegisterDevice(kInternalDeviceNumber, &record, 0);
    CONTROL_DEVICE empty{};
    RegisterDevice(kEmptyPanelDevice, &empty, 1);
}

}  // namespace orv
