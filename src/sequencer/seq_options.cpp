/*
 * Lets the user edit one cue list's options in a modal dialog. DoChangeSequenceDialog loads the
 * shared working copies from the list, then loops on item hits: check boxes flip bits through
 * SeqChecks and the clock button replaces the working source, each followed by a redraw from the
 * copies. On OK it reads the two texts, closes the window and hands over to ApplySequenceOptions,
 * which writes to the list under the sequencer lock. The copies must be filled before the first
 * redraw, since the display is drawn from them.
 */
#include "sequencer/seq_options.h"

#include <cstring>
#include <string>

#include "core/util.h"
#include "devices/framework/settings.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/playbar.h"
#include "shell/fonts.h"
#include "shell/window/Alerts.h"
#include "shell/window/DialogFilters.h"
#include "shell/window/DialogItems.h"
#include "shell/window/Menus.h"

namespace orv {

namespace {

// There is one set of working copies, so only one list can be edited at a time.
SEQ_OPTIONS_WORK gWork;

// The flag of each check box: the list's Flags, except the scroll setting of the program.
uint16_t CheckBit(short item) {
    switch (item) {
    case kSeqOptPassPlay: return kTrackPassPlayToClock;
    case kSeqOptStopAtEnd: return kTrackStopAtEnd;
    // This 2 is a bit of ScrollFlags, while the other cases are bits of TrackFlags. The 0 at the
    // end doubles as the test for "not a check box".
    case kSeqOptScroll: return 2;
    case kSeqOptPlayOnLoad: return kTrackPlayOnLoad;
    case kSeqOptTimeline: return kTrackShowTimeline;
    default: return 0;
    }
}

void ShowClockName(DialogPtr d) {
    platform::SetItemText(d, kSeqOptClock, GetClockStatusString(gWork.whichClockSource));
}

void ShowChecks(DialogPtr d) {
    // Relies on the check box items having consecutive numbers, 7 to 11.
    for (short item = kSeqOptPassPlay; item <= kSeqOptTimeline; ++item) {
        short state = 0;
        SeqChecks(4, item, &state);
        SetControl(d, item, state != 0);
    }
}

// The clock-source pop-up at the button: the chosen item's source becomes the working source.
void NewClockSourceButton(DialogPtr d) {
    const std::vector<ClockMenuItem>& items = SetupClockSourceMenu();
    MenuHandle menu = platform::NewMenu(kTemporaryPullDownMenuID, "Clock");
    short current = 0;
    // Each entry, separators included, adds one menu row, so a row number is also an index into
    // items. A source that is not in the menu leaves row 0 as the current one.
    for (std::size_t i = 0; i < items.size(); ++i) {
        AppendCMenuWithRefCon(items[i].source < 0 ? kAppendDisabled : kAppendLiteral, menu,
                              items[i].source < 0 ? "-" : items[i].text.c_str(), items[i].source, 0);
        if (items[i].source == gWork.whichClockSource) current = static_cast<short>(i);
    }
    // The pop-up opens at the button: its rectangle is in the dialog's port.
    platform::PortSaver keepPort;
    platform::SetCurrentPort(&d->GetPort());
    Rect r;
    GetItemRect(d, kSeqOptClock, &r);
    short value = current;
    // A dismissed menu, an index out of range or a separator (negative source) leaves the working
    // source as it was.
    if (EditSimpleMenuFromHandle(menu, &value, &r) != 0 && value >= 0 && value < static_cast<short>(items.size()) &&
        items[static_cast<std::size_t>(value)].source >= 0)
        gWork.whichClockSource = items[static_cast<std::size_t>(value)].source;
    platform::DisposeMenu(menu);
    ShowClockName(d);
}

}  // namespace

SEQ_OPTIONS_WORK& SequenceOptionsWork() { return gWork; }

bool SequenceOptionsDialogAvailable() {
    return platform::ToolboxStarted() && platform::FindDialogTemplate(kSequenceOptionsDialogID) != nullptr;
}

// The scroll item works on ScrollFlags and the others on TrackFlags. Toggling is an exclusive or,
// so a second click restores the first state. Items without a bit change nothing and answer 0.
short SeqChecks(short message, short item, short* state) {
    const uint16_t bit = CheckBit(item);
    if (bit == 0) return 0;
    const bool program = item == kSeqOptScroll;
    switch (message) {
    case 3:
        if (program)
            gWork.ScrollFlags = static_cast<int16_t>(gWork.ScrollFlags ^ bit);
        else
            gWork.TrackFlags = static_cast<uint16_t>(gWork.TrackFlags ^ bit);
        return 1;
    case 4:
        if (state != nullptr) *state = static_cast<short>((program ? gWork.ScrollFlags : gWork.TrackFlags) & bit);
        return 0;
    default: return 0;
    }
}

void ApplySequenceOptions(short edit, TRACK_DEF* list, const char* name, const char* number) {
    if (list == nullptr) return;
    {
        // The tick may read the list from another thread, so the strings are freed and replaced
        // under the lock. The list owns its new copies.
        SeqLock lock(SequencerMutex());
        std::free(list->Name);
        list->Name = mystrdup(name);
        std::free(list->Number);
        list->Number = mystrdup(number);
        // The flags are stored before the clock source is set, because going relative sets a bit
        // in Flags that a later store would wipe out.
        list->Flags = gWork.TrackFlags;
        list->NextCueShow = gWork.NextCueShow;
    }
    CueScrollingState(2, gWork.ScrollFlags);
    if (edit == 1) {
        SetupClockSourceMenu();
        ChangeTrackClockSourceFromMenu(list, GetMenuItemFromClockSource(gWork.whichClockSource));
    } else if (gWork.whichClockSource == kClockRelative) {
        SetTrackRelativeMode(list, true);
    } else {
        SeqLock lock(SequencerMutex());
        list->ClockSource = gWork.whichClockSource;
    }
}

short DoChangeSequenceDialog(short edit, TRACK_DEF* list) {
    if (list == nullptr || !SequenceOptionsDialogAvailable()) return 0;
    DialogPtr d = LOADDIALOG(kSequenceOptionsDialogID, nullptr, -1);
    if (d == nullptr) return 0;
    d->SetTitle(edit == 0 ? "New Cue List" : "Edit Cue List Prefs");
    d->Show();
    d->Select();
    gWork.TrackFlags = list->Flags;
    gWork.NextCueShow = list->NextCueShow;
    gWork.whichClockSource = GetRealClockSourceTrack(list);
    gWork.ScrollFlags = CueScrollingState(1, 0);
    gWork.pEditTrack = list;
    SetDialogEditFonts(0, 0, GetBrixSystemFont(), 12);
    SetDialogCText(d, kSeqOptName, list->Name ? list->Name : "");
    SetDialogCText(d, kSeqOptNumber, list->Number ? list->Number : "");
    SetDefaultEditText(d, kSeqOptName);
    ShowChecks(d);
    ShowClockName(d);
    short item = 0;
    for (;;) {
        // An item of 0 or less ends the loop as well and counts as a cancel.
        item = RunDialogModal(d, FilterProcUPP);
        if (item == kSeqOptOK || item == kSeqOptCancel || item <= 0) break;
        if (item == kSeqOptClock) {
            NewClockSourceButton(d);
        } else if (CheckBit(item) != 0) {
            SeqChecks(3, item, nullptr);
            ShowChecks(d);
        }
    }
    short answer = 0;
    if (item == kSeqOptOK) {
        char name[kDialogTextBuffer] = {};
        char number[kDialogTextBuffer] = {};
        // The texts live in the dialog's items, so they are read before the window is disposed of.
        GetDialogCText(d, kSeqOptName, false, name);
        GetDialogCText(d, kSeqOptNumber, false, number);
        platform::DisposeToolboxWindow(d);
        ApplySequenceOptions(edit, list, name, number);
        answer = 1;
    } else {
        platform::DisposeToolboxWindow(d);
    }
    gWork.pEditTrack = nullptr;
    return answer;
}

}  // namespace orv
